#pragma once

#include <QFrame>
#include <QString>
#include <QStringList>

class QLabel;

namespace zembra {

// Stands in for a screen whose own work has not been built yet: it takes the
// inputs the real screen will take (the subclasses declare them) and shows
// the component's name and a few of those inputs, so the window can be laid
// out and driven around it. The real screen replaces the subclass.
class ComponentPlaceholder : public QFrame
{
    Q_OBJECT

public:
    explicit ComponentPlaceholder(const QString &componentName, QWidget *parent = nullptr);

    const QString &componentName() const { return _name; }
    // The lines under the name: a few inputs, as a developer reads them.
    void setDetails(const QStringList &lines);
    QStringList details() const { return _details; }

protected:
    // For a placeholder that shows working controls of its own: hides the
    // name and the details and answers the emptied layout.
    QLayout *replaceContent();

private:
    QLabel *_titleLabel;
    QString _name;
    QStringList _details;
    QLabel *_detailsLabel;
};

// A placeholder that keeps its inputs: every redraw of the window hands it
// the current ones, as it will hand them to the real screen.
template<typename Inputs>
class InputsPlaceholder : public ComponentPlaceholder
{
public:
    InputsPlaceholder(const QString &componentName, Inputs inputs, QWidget *parent)
        : ComponentPlaceholder(componentName, parent)
        , _inputs(std::move(inputs))
    {
    }

    const Inputs &inputs() const { return _inputs; }
    void setInputs(Inputs inputs)
    {
        _inputs = std::move(inputs);
        setDetails(describe());
    }

protected:
    virtual QStringList describe() const { return {}; }

private:
    Inputs _inputs;
};

} // namespace zembra

#pragma once

#include <QDialog>

class QLineEdit;

namespace zembra {

// Asks for one title (boards and groups). Enter in the field submits; the
// answer is trimmed and may be empty: the caller decides what that means.
class IdeaMapNameDialog : public QDialog
{
    Q_OBJECT
public:
    IdeaMapNameDialog(const QString &englishTitle, const QString &initialValue, QWidget *parent = nullptr);

    QString value() const;

private:
    QLineEdit *_controller = nullptr;
};

} // namespace zembra

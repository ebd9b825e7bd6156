#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace zembra {

// A translated tooltip on any widget: it holds the English message and sets
// the widget's tooltip to its translation, again whenever the interface
// language changes. It lives as a child of the widget it describes.
class Tooltip : public QObject
{
    Q_OBJECT
public:
    // Gives the widget the message, replacing an earlier one; an empty message
    // removes the tooltip.
    static void attach(QWidget *widget, const QString &englishMessage);
    // The English message of the widget's tooltip, empty when it has none.
    static QString englishMessage(const QWidget *widget);

private:
    explicit Tooltip(QWidget *widget);
    void retranslate();

    QPointer<QWidget> _widget;
    QString _message;
};

} // namespace zembra

#pragma once

#include <QSize>
#include <QString>

#include <optional>

class QDialog;
class QHBoxLayout;
class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace zembra {

// The frame the project's list dialogs (trash, backup history) share: a
// title, an error line, and a body of fixed size that shows a busy bar, the
// empty text or the scrolling list of rows, in that page order.
struct ListDialogFrame
{
    static constexpr int busyPage = 0;
    static constexpr int emptyPage = 1;
    static constexpr int listPage = 2;

    QVBoxLayout *layout = nullptr; // the dialog's column; actions go below
    QLabel *errorLabel = nullptr;
    QStackedWidget *body = nullptr;
    QVBoxLayout *rows = nullptr;

    // Shows the error line when there is an error, and the busy bar while
    // loading, else the empty text or the list.
    void showState(const std::optional<QString> &error, bool loading, bool empty) const;
    // Empties the list before it is filled again.
    void clearRows() const;
    // Appends a row (after a divider unless it is the first) and answers its
    // layout, to be filled from left to right.
    QHBoxLayout *addRow(const QString &objectName) const;
    // Keeps the rows at the top of the list; call after the last row.
    void finishRows() const;
};

// Object names of the frame's parts, which tests look up.
struct ListDialogNames
{
    QString error;
    QString empty;
    QString list;
};

// Lays the frame out on the dialog, which must have no layout yet; the title
// and the empty text are English and follow the interface language.
ListDialogFrame buildListDialogFrame(QDialog &dialog, const QString &englishTitle, const QString &englishEmptyText,
                                     const ListDialogNames &names, QSize bodySize);

} // namespace zembra

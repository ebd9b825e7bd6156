#pragma once

#include <QDialog>

#include <optional>

class QLineEdit;

namespace zembra {

class LocalizedButton;

// "Copy selected branch": the title of the copied root.
class CopyBranchDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int contentWidth = 420;

    explicit CopyBranchDialog(const QString &title, QWidget *parent = nullptr);

    // The trimmed title once closed with Create copy.
    const std::optional<QString> &title() const { return _title; }
    QLineEdit *titleField() const { return _field; }
    LocalizedButton *createButton() const { return _create; }
    void create();

private:
    std::optional<QString> _title;
    QLineEdit *_field;
    LocalizedButton *_create;
};

} // namespace zembra

#pragma once

#include "features/structure/book_structure_commands.h"

#include <QDialog>

#include <optional>

class QComboBox;
class QLineEdit;

namespace zembra {

class LocalizedButton;

// The new-item dialog: a title and a node type. Choosing another type puts
// that type's default title into the field unless the user typed their own.
class NodeDraftDialog : public QDialog
{
    Q_OBJECT

public:
    NodeDraftDialog(const QString &initialTitle, BookNodeType initialType, QWidget *parent = nullptr);

    // The answer once closed with Create; none otherwise.
    const std::optional<NodeDraft> &draft() const { return _draft; }
    QLineEdit *titleField() const { return _title; }
    QComboBox *typeBox() const { return _type; }
    LocalizedButton *createButton() const { return _create; }
    // What Create does; a blank title keeps the dialog open.
    void save() { create(); }

private:
    void typeChanged(int index);
    void create();

    QString _initialTitle;
    BookNodeType _previousType;
    std::optional<NodeDraft> _draft;
    QLineEdit *_title;
    QComboBox *_type;
    LocalizedButton *_create;
};

} // namespace zembra

#pragma once

#include <QWidget>

#include <functional>

namespace zembra {

class IconButton;

// The bar above the collections: a bookmark, "Collections", and the buttons
// for a new collection, a new saved search, editing and deleting the
// selected collection, and reloading.
class CollectionsToolbar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int height = 52;

    struct Actions
    {
        std::function<void()> newCollection;
        std::function<void()> newSavedSearch;
        std::function<void()> editCollection;
        std::function<void()> deleteCollection;
        std::function<void()> refresh;
    };

    explicit CollectionsToolbar(Actions actions, QWidget *parent = nullptr);

    // Editing and deleting need a selected collection.
    void setHasSelection(bool selected);
    IconButton *button(const QString &objectName) const;

private:
    Actions _actions;
    IconButton *_edit = nullptr;
    IconButton *_delete = nullptr;
};

} // namespace zembra

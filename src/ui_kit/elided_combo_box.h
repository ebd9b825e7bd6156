#pragma once

#include <QComboBox>

namespace zembra {

// A drop-down whose shown entry is cut with an ellipsis when it is wider than
// the field, instead of being clipped in the middle of a letter, and whose
// open list is tall enough for its entries (up to maxVisibleItems) where the
// toolkit's own list, styled, leaves out half of the last ones.
class ElidedComboBox : public QComboBox
{
    Q_OBJECT
public:
    using QComboBox::QComboBox;

    // The text the closed drop-down shows.
    QString shownText() const;
    void showPopup() override;


    // Sized to its widest entry, again at every change of its entries, as
    // QComboBox::AdjustToContents sizes it, but only through its layout:
    // that policy also resizes the box itself a moment after each change (a
    // theme change draws the entries' icons again), over the widgets next to
    // it in a row that gives it less, until the layout places it again.
    void setSizedToEntries(bool on);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void initStyleOption(QStyleOptionComboBox *option) const override;

private:
    QSize entriesSize() const;

    bool m_sizedToEntries = false;
    QList<QMetaObject::Connection> m_entryWatches;
};

} // namespace zembra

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

protected:
    void initStyleOption(QStyleOptionComboBox *option) const override;
};

} // namespace zembra

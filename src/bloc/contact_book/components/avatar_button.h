#pragma once

#include <QAbstractButton>
#include <QColor>

#include <optional>

namespace softdesk {

// The round avatar of a contact-book row: the initials in white on a
// coloured circle, and for a colleague a presence dot at the bottom right.
// Without an action it is a picture only (no pointer, no press).
class AvatarButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kSize = 40;
    static constexpr int kDotSize = 12;

    AvatarButton(const QString& initials, QColor color, bool pressable, QWidget* parent = nullptr);

    void setPresence(std::optional<QColor> dot);
    std::optional<QColor> presence() const { return _dot; }
    QColor color() const { return _color; }
    QSize sizeHint() const override { return {kSize, kSize}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor _color;
    std::optional<QColor> _dot;
};

}  // namespace softdesk

#pragma once

#include <QColor>
#include <QWidget>

namespace softdesk {

class TrLabel;

// A full-width strip in a colour: a white icon and the translated text.
class TopNotification : public QWidget {
    Q_OBJECT
public:
    TopNotification(const QString& textKey, const QString& iconName, QColor color, QWidget* parent = nullptr);

    TrLabel* label() const { return _label; }
    QColor color() const { return _color; }

private:
    TrLabel* _label;
    QColor _color;
};

}  // namespace softdesk

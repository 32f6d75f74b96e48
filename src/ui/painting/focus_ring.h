#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace softdesk {

// The keyboard focus made visible: once installed, the control that has the
// focus while the user works with the keyboard draws a ring inside its
// edge (a round one on a widget whose "focusShape" property is "round", one
// with round ends for "pill"), and the style draws no focus frame of its own.
// Text inputs show their own focus, except those with the property
// kRingedField set to true, which get the ring too; a mouse press hides the
// ring until the next key. One ring for the whole application, so every control of the kit
// and of the pages shows it alike.
class FocusRing : public QObject {
    Q_OBJECT
public:
    // Installs the ring on the application once; later calls do nothing.
    static void install();
    // Whether `widget` draws the ring now.
    static bool shows(const QWidget* widget);
    // Whether `widget` is a control that draws the ring when focused.
    static bool rings(const QWidget* widget);

    static constexpr int kWidth = 2;
    // The property of a text field that shows no focus of its own.
    static constexpr const char* kRingedField = "focusRingField";

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit FocusRing(QObject* parent) : QObject(parent) {}
    static bool ringed(const QWidget* widget);
    void setKeyboard(bool keyboard);
    void paint(QWidget* widget);

    bool _keyboard = false;
    bool _painting = false;
    QPointer<QWidget> _focused;
};

}  // namespace softdesk

#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>

class QKeyEvent;
class QScrollArea;

namespace softdesk {

class DialerBloc;
class VoIPBloc;

// The keys of the dial pad, in the order the pad shows them, three a row.
enum class DialerKey {
    one,
    two,
    three,
    four,
    five,
    six,
    seven,
    eight,
    nine,
    asterisk,
    zero,
    hash,
    sms,
    call,
    delete_
};

// The character a key types and sends as a tone ("" for the three action keys).
QString dialerKeyCharacter(DialerKey key);
// The large label of a digit key, the letters under it, and its colour.
QString dialerKeyLabel(DialerKey key);
QString dialerKeySubLabel(DialerKey key);
QColor dialerKeyBackground(DialerKey key);
// The picture of an action key ("" for the others).
QString dialerKeyIcon(DialerKey key);

// A text and its collapsed cursor, before or after one edit.
struct DialerTextValue {
    QString text;
    int cursor = 0;

    bool operator==(const DialerTextValue&) const = default;
};

// The number field. What the user types or pastes passes through `clean`;
// text set by the pad (setNumber) does not. Keys the pad also has go to
// `keyHandler` first.
class NumTextField : public QLineEdit {
    Q_OBJECT
public:
    explicit NumTextField(QWidget* parent = nullptr);

    // Keeps numbers and SIP names, drops what a pasted or typed number
    // brings along (blanks, brackets, hyphens).
    static DialerTextValue clean(const DialerTextValue& oldValue, const DialerTextValue& newValue);

    // Sets the text as it stands, past the cleaner.
    void setNumber(const QString& text);

    std::function<bool(QKeyEvent*)> keyHandler;
    QAction* clearAction() const { return _clear; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    friend class NumberCleaner;

    QString _committed;  // the text before the edit being checked
    bool _bypassCleaner = false;
    QAction* _clear;
};

// One round key of the pad. A long press on zero has its own action; on
// the others it acts as a press.
class NumberButton : public QAbstractButton {
    Q_OBJECT
public:
    NumberButton(DialerKey key, std::function<void()> onPressed, std::function<void()> onLongPressed = {},
                 QWidget* parent = nullptr);

    DialerKey key() const { return _key; }
    void setDiameter(int px);
    QSize sizeHint() const override { return QSize(_diameter, _diameter); }

    // How long a press lasts before it counts as a long press.
    static void setLongPressMs(int ms);
    static int longPressMs();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DialerKey _key;
    std::function<void()> _onPressed;
    std::function<void()> _onLongPressed;
    QTimer _longPress;
    bool _longFired = false;
    int _diameter = 70;
};

class NumPad : public QWidget {
    Q_OBJECT
public:
    NumPad(std::function<void(DialerKey, bool longPress)> onKey, QWidget* parent = nullptr);

    NumberButton* button(DialerKey key) const { return _buttons.value(static_cast<int>(key)); }
    // Sizes from the display width; keys no larger than `maxCell`, so that
    // the pad fits a short window.
    // Says whether the keys changed size.
    bool applySizes(int maxCell = 1 << 20);

private:
    QList<NumberButton*> _buttons;
    int _cell = 0;
};

// The dial pad: the shell's dial tab, or (modal) the content of a sheet.
// A pad for dialling keeps its number in the shell's DialerBloc and sends
// no tones. A pad for the tones of one call (`toneCallId`, the call
// screen's "Dialer call") sends each key to that call only and keeps its
// digits to itself, so they never end up in a number dialled later. Calls
// and tones go to the call engine, both found through `opener`.
class DialerView : public QWidget {
    Q_OBJECT
public:
    DialerView(QWidget* opener, bool modal, QWidget* parent = nullptr, QString toneCallId = {});
    ~DialerView() override;

    bool isModal() const { return _modal; }
    QString toneCallId() const { return _toneCallId; }
    // A pad for the tones of one call has no call or SMS key, and Enter
    // sends nothing.
    bool isTonePad() const { return !_toneCallId.isEmpty(); }
    NumTextField* field() const { return _field; }
    NumPad* pad() const { return _pad; }
    QAbstractButton* closeButton() const { return _closeButton; }
    // The whole pad, so that a sheet holding it opens at its full height.
    QSize sizeHint() const override;

    // What the keys do, also reached from the keyboard.
    void pressKey(DialerKey key, bool longPress = false);

signals:
    // The close button of the modal form.
    void closeRequested();
    // The call key dialled the number.
    void callPlaced();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool handleKey(QKeyEvent* event);
    void append(const QString& character);
    void callAction();
    void smsAction();
    void deleteAction();

    QWidget* _opener;
    bool _modal;
    QString _toneCallId;
    QPointer<DialerBloc> _dialer;
    QPointer<VoIPBloc> _voip;
    QScrollArea* _scroll;
    NumTextField* _field;
    NumPad* _pad;
    QAbstractButton* _closeButton = nullptr;
    // Numbers this field sent to the controller whose state has not come
    // back yet: the field may be ahead of the state it hears.
    std::deque<QString> _sentNumbers;
    bool _followingState = false;
};

}  // namespace softdesk

#pragma once

#include <QColor>
#include <QIcon>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace softdesk {

// One row of a contact's page: a grey icon, the caption over the value (cut
// with "..." past `maxLength`, the whole value in the tooltip). A tap runs
// `onTap`, a press held for half a second `onLongPress` instead.
class ContactInfoRowWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLongPressMs = 500;

    ContactInfoRowWidget(const QIcon& icon, const QString& caption, const QString& value, int maxLength,
                         std::function<void()> onTap, std::function<void()> onLongPress,
                         QWidget* parent = nullptr);

    QString caption() const;
    QString value() const;
    bool actsOnTap() const { return bool(_onTap); }
    void tap();
    void longPress();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QLabel* _caption;
    QLabel* _value;
    std::function<void()> _onTap;
    std::function<void()> _onLongPress;
    QTimer _hold;
    bool _held = false;
};

// A round picture of a name's initials, with an optional presence dot.
class ContactAvatarWidget : public QWidget {
    Q_OBJECT
public:
    ContactAvatarWidget(const QString& initials, int size, std::optional<QColor> dot = std::nullopt,
                        QWidget* parent = nullptr);
    const QString& initials() const { return _initials; }
    std::optional<QColor> dotColor() const { return _dot; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _initials;
    std::optional<QColor> _dot;
};

}  // namespace softdesk

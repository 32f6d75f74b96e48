#pragma once

#include <QFrame>

class QLabel;

namespace softdesk {

class TrLabel;

// One SIP login of a project on the account form. A usable one is white
// with dark text and a green arrow at its right end; one of a project
// without the product is greyed and says it cannot be used. A usable card
// takes the keyboard: Enter or Space chooses it, the arrow keys step to the
// usable card above or below.
class SipAccountCard : public QFrame {
    Q_OBJECT
public:
    static constexpr QRgb kGreyCard = 0xFFF5F8FA;
    static constexpr QRgb kGreyText = 0xFF979797;
    static constexpr QRgb kUnusableText = 0xFFB3261E;
    static constexpr QRgb kArrow = 0xFF4BAE50;

    SipAccountCard(long long accountId, QString sipName, bool usable, QWidget* parent = nullptr);

    long long accountId() const { return _accountId; }
    const QString& sipName() const { return _sipName; }
    bool isUsable() const { return _usable; }
    QLabel* sipLabel() const { return _sip; }
    TrLabel* unusableLabel() const { return _unusable; }
    QLabel* arrow() const { return _arrow; }
    QColor cardColor() const;

    void restyle();

signals:
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    long long _accountId;
    QString _sipName;
    bool _usable;
    QLabel* _sip;
    TrLabel* _unusable = nullptr;
    QLabel* _arrow = nullptr;
};

}  // namespace softdesk

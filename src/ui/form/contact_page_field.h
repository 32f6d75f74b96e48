#pragma once

#include <QIcon>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;

namespace softdesk {

// One labelled input of the client editor: the label (translated, in upper
// case) always above the text, the icon in front, an optional menu button
// behind, the hint in the empty field, the validator's text under it once
// the user has typed in the field. No length counter.
class ContactPageField : public QWidget {
    Q_OBJECT
public:
    // The validator's text for a text; empty when it passes.
    using Validator = std::function<QString(const QString&)>;

    ContactPageField(const QString& labelKey, const QIcon& icon, const QString& text, const QString& hintKey,
                     Validator validator, QWidget* menuButton = nullptr, bool showMenu = false,
                     bool autofocus = false, int maxLength = 50, QWidget* parent = nullptr);

    QLineEdit* field() const { return _field; }
    QString text() const;
    QString labelText() const;
    // The validator's last text shown under the field.
    QString errorText() const;
    bool isInteracted() const { return _interacted; }
    // Runs the validator now and shows its text, as typing does.
    QString validate();
    void restyle();

signals:
    void textChanged(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void _retranslate();

    QString _labelKey;
    QString _hintKey;
    Validator _validator;
    bool _autofocus;
    bool _interacted = false;
    bool _focused = false;
    QLabel* _label;
    QLineEdit* _field;
    QLabel* _error;
};

}  // namespace softdesk

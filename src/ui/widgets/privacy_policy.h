#pragma once

#include <QWidget>

namespace softdesk {

class HyperlinkButton;

// The data-protection mailbox of the service shown under the login forms.
inline constexpr const char* kDataProtectionEmail = "privacy@vexmoor.com";

// Small grey text in three centred rows with the privacy-policy link and the
// data-protection mail link.
class PrivacyPolicy : public QWidget {
    Q_OBJECT
public:
    explicit PrivacyPolicy(QWidget* parent = nullptr);

    HyperlinkButton* policyLink() const { return _policy; }
    HyperlinkButton* mailLink() const { return _mail; }

protected:
    void changeEvent(QEvent* event) override;

private:
    HyperlinkButton* _policy;
    HyperlinkButton* _mail;
};

}  // namespace softdesk

#pragma once

#include <QLabel>

namespace softdesk {

// A label that shows the translation of its key and follows language changes.
class TrLabel : public QLabel {
    Q_OBJECT
public:
    explicit TrLabel(QString key, QWidget* parent = nullptr);

    const QString& key() const { return _key; }
    void setKey(QString key);

protected:
    void changeEvent(QEvent* event) override;

private:
    QString _key;
};

}  // namespace softdesk

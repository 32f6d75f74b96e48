#pragma once

#include <QLabel>

namespace softdesk {

// A one-line label that cuts its text with an ellipsis to the width it gets.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QString text = {}, QWidget* parent = nullptr);

    const QString& fullText() const { return _fullText; }
    void setFullText(QString text);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void elide();

    QString _fullText;
};

}  // namespace softdesk

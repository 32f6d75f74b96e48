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

    // One line cut with an ellipsis to the width the label gets (the whole
    // text then in its tooltip); text() stays the whole translation.
    void setElided(bool elided);
    // The text as drawn: cut with an ellipsis when elided and too narrow.
    QString shownText() const;

    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void _updateToolTip();

    QString _key;
    bool _elided = false;
};

}  // namespace softdesk

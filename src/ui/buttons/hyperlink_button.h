#pragma once

#include <QColor>
#include <QLabel>

namespace softdesk {

// A one-line link: underlined except under the pointer, the URL as tooltip;
// a click opens the URL through UriHelper.
class HyperlinkButton : public QLabel {
    Q_OBJECT
public:
    HyperlinkButton(const QString& text, const QString& url, QColor color, double fontSize,
                    QWidget* parent = nullptr);

    const QString& url() const { return _url; }
    const QString& fullText() const { return _text; }
    bool hovered() const { return _hovered; }
    void setLinkText(const QString& text);

signals:
    void clicked();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

private:
    void restyle();

    QString _text;
    QString _url;
    QColor _color;
    double _fontSize;
    bool _hovered = false;
};

}  // namespace softdesk

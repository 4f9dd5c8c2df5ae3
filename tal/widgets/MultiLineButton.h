// Push buttons of the dialogs: one that shows an image and a derived copy while disabled, and
// one whose label is wrapped into centred lines, growing the button when they do not fit.
#pragma once

#include <QIcon>
#include <QPushButton>

#include <optional>
#include <string>
#include <vector>

namespace tal {

class QorDialog;

class ImageButton : public QPushButton {
    Q_OBJECT
public:
    explicit ImageButton(QWidget *parent = nullptr);
    static bool isKindOf(const QObject *object);

    void disable();
    void enable();
    // The button's own image while it shows the derived one.
    bool hasSavedImage() const { return saved_.has_value(); }

private:
    std::optional<QIcon> saved_;
};

class MultiLineButton : public QPushButton {
    Q_OBJECT
    // Layouts set "text": it arrives in the label, the button's own title stays empty.
    Q_PROPERTY(QString text READ title WRITE setTitle)
public:
    explicit MultiLineButton(QWidget *parent = nullptr);
    static bool isKindOf(const QObject *object);

    void setTitle(const QString &title);
    QString title() const { return label_; }
    // The label's lines as last fitted to the button's width.
    const std::vector<std::string> &lines() const { return lines_; }

    // Layouts ask these: no narrower than the widest word, and as tall as the lines that the
    // width gives.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitLabel();
    int textWidth(int buttonWidth) const { return buttonWidth - 2 * kInset; }
    int heightOfLines(int count) const;
    static constexpr int kInset = 3;
    QString label_;
    std::vector<std::string> lines_;
    int lineHeight_ = 0;
};

ImageButton *newImageButton(QorDialog *owner, const QString &itemName);
MultiLineButton *newMultiLineButton(QorDialog *owner, const QString &itemName);

// The disabled look of an image: every colour mixed half and half with the background.
QImage derivedImage(const QImage &image, const QColor &background);

} // namespace tal

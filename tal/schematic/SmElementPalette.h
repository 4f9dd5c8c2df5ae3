// The element palette of the schematic window: one item per element kind and per link kind.
// Dragging an item onto the view and dropping it makes a new element at the drop point, or a
// new link with two free ends that the user then drags onto elements.
#pragma once

#include <QPointer>
#include <QWidget>

class QToolButton;

namespace tal {

class SmViewDialog;

class SmElementPalette : public QWidget {
    Q_OBJECT
public:
    explicit SmElementPalette(QWidget *parent = nullptr);

    void setWindow(SmViewDialog *window) { window_ = window; }
    SmViewDialog *window() const { return window_; }
    // The item pressed last; "" when none is selected.
    QString selectedItem() const { return selected_; }
    void selectItem(const QString &item);
    // Whether a drop at the point of the window would be taken: over the palette or the
    // window's view.
    bool isValidTarget(const QPoint &windowPoint) const;
    // Drops the selected item at a point of the window. Whatever happens, no item stays
    // selected afterwards. False when nothing was made (no window, an invalid target, an
    // unknown item).
    bool dropAt(const QPoint &windowPoint);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<SmViewDialog> window_;
    QString selected_;
    bool dragging_ = false;
    QPoint pressAt_;
};

} // namespace tal

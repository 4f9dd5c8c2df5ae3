// The tool palette of a schematic window: select, pan, zoom in and zoom out. The active tool
// decides what the pointer does in the window's view and writes its help line.
#pragma once

#include <QButtonGroup>
#include <QPointer>
#include <QWidget>

namespace tal {

class TalViewDialog;

class SmToolPalette : public QWidget {
    Q_OBJECT
public:
    explicit SmToolPalette(QWidget *parent = nullptr);
    // Remembers the window, selects "SelectTool" and activates it.
    void attach(TalViewDialog *window);
    // Activates the tool of the item ("SelectTool", "PanTool", "ZoomInTool", "ZoomOutTool");
    // nothing before the palette is attached or for another name.
    void selectTool(const QString &itemName);
    QString selectedTool() const;

private:
    QPointer<TalViewDialog> window_;
    QButtonGroup *group_;
};

} // namespace tal

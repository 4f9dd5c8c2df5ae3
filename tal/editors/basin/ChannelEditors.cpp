/*
 * Edits the kinematic wave channels of a subbasin: three channels (two collectors and the main
 * one) are shown as the columns of an 8-row table, and an 8-point cross section of the main
 * channel is shown in a second editor. fillPart copies each channel out of the subbasin's
 * KinematicWaveTransform into the table, checkPart refuses the first cell whose text fails its
 * parameter check, and writePart builds each channel again from the cell texts and hands it back
 * with a flag saying whether anything in it was set. The 8-point toggle locks the main channel's
 * shape, width and side slope cells and enables the button that opens CrossSectionEditor for the
 * same subbasin. The two openers at the end create either editor through openPartEditor.
 */
#include "tal/editors/basin/ChannelEditors.h"

#include "tal/basin/Subbasin.h"
#include "tal/editors/basin/EditorSupport.h"
#include "tal/methods/KinematicWaveTransform.h"
#include "tal/widgets/FieldHelp.h"
#include "tal/widgets/LayoutItems.h"
#include "tal/widgets/TalTable.h"
#include "tal/widgets/TalTextitem.h"
#include "tal/widgets/talGlobal.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QGroupBox>
#include <QScrollBar>

#include <algorithm>

namespace tal::basined {

namespace {

const LayoutItemDeclaration kChannelEditorsItems{
    {"BasinDictionary", "beChannelsDialog", "beChannelNameText", "QLineEdit"},
    {"BasinDictionary", "beChannelsDialog", "beChannelsTable", "QTableView"},
    {"BasinDictionary", "beChannelsDialog", "beChannels8PtCrossToggle", "QCheckBox"},
    {"BasinDictionary", "beChannelsDialog", "beChannelsEdit8PtButton", "QPushButton"},
    {"BasinDictionary", "be8PtCrossSectionDialog", "be8PtBasinText", "QLineEdit"},
    {"BasinDictionary", "be8PtCrossSectionDialog", "be8PtLeftOverbankText", "QLineEdit"},
    {"BasinDictionary", "be8PtCrossSectionDialog", "be8PtMainChannelText", "QLineEdit"},
    {"BasinDictionary", "be8PtCrossSectionDialog", "be8PtRightOverbankText", "QLineEdit"},
    {"BasinDictionary", "be8PtCrossSectionDialog", "be8PtBoxItem", "QGroupBox"},
    {"BasinDictionary", "be8PtCrossSectionDialog", "be8PtCrossSectionTable", "QTableView"},
};

// The context's dialog is cast to the wanted editor type; for a dialog of any other type the cast
// gives null, so the commands below then do nothing and still answer 1.
template <class Editor> Editor *editorOf(const plat::kit::CommandContext &c) { return qobject_cast<Editor *>(c.dialog); }

// The caption column needs the widest caption and a margin; past about half the table it gets
// that and the table scrolls sideways, else half the width.
int captionWidth(TalTable *table, const char *widest, int usable) {
    // Example: with usable 600, half is 300; a caption 280 pixels wide wants 300, which is not
    // more than 300, so the column gets 300 and the sideways scroll bar is off; at 320 pixels it
    // wants 340, so the column gets 340 and the scroll bar is on.
    const int wanted = QFontMetrics(table->font()).horizontalAdvance(QString::fromUtf8(widest)) + 20;
    const bool wide = wanted > usable / 2;
    table->setHorizontalScrollBarPolicy(wide ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    return wide ? wanted : usable / 2;
}

// ---- channels ----

const char *const kShapes[] = {"TRAPEZOID", "DEEP", "CIRCULAR", "8 POINT"};
// Indexed by channel number minus one, in the same order as table columns 1 to 3.
const char *const kChannelColumns[] = {"Collector Channel 1", "Collector Channel 2", "Main Channel"};

// Each entry is an item name with the command it runs; the list ends with a null entry. The
// toggle's item value is compared with "1", and a missing value counts as "0", which switches the
// 8-point mode off.
const plat::kit::CommandEntry kChannelCommands[] = {
    {"beChannels8PtCrossToggle",
     [](const QString &, plat::kit::CommandContext &c) {
         if (auto *d = editorOf<ChannelsEditor>(c))
             d->setEightPoint(QorDialog::itemValue(d->findItem(QStringLiteral("beChannels8PtCrossToggle"))).value_or("0") == "1");
         return 1;
     }},
    {"beChannelsEdit8PtButton",
     [](const QString &, plat::kit::CommandContext &c) {
         if (auto *d = editorOf<ChannelsEditor>(c))
             d->editCrossSection();
         return 1;
     }},
    {nullptr, nullptr},
};

// One entry per table row, in row order: the caption for each unit system, the parameter code that
// checkPart validates against, the help index and the word used in refusals.
struct ChannelRow {
    const char *english;
    const char *metric;
    int code;     // parameter code of the row's values, 0 for none
    int helpBase; // collector help index; the main channel's is 10 more
    const char *name; // in the refusal's message
};

// The shape row and the distance steps row have code 0 and no value pointer in fillPart and
// writePart; checkPart skips the shape row and checks the steps row as a whole number.
const ChannelRow kChannelRows[8] = {
    {"Length (ft)", "Length (m)", kKwLengthCode, 1, "Length"},
    {"Slope (ft/ft)", "Slope (m/m)", kKwSlopeCode, 2, "Slope"},
    {"Manning's n", "Manning's n", kKwRoughnessCode, 3, "Manning's n"},
    {"Shape", "Shape", 0, 4, "Shape"},
    {"Width or Diameter (ft)", "Width or Diameter (m)", kKwWidthCode, 5, "Width or Diameter"},
    {"Side Slope (xH:1v)", "Side Slope (xH:1v)", kKwSideSlopeCode, 6, "Side Slope"},
    {"Contributing Area per Collector (sq mi)", "Contributing Area per Collector (sq km)", kKwAreaCode, 7,
     "Contributing Area"},
    {"Minimum No. of Distance Steps (opt.)", "Minimum No. of Distance Steps (opt.)", 0, 8, "Distance Steps"},
};

// A darker shade of the window's colour: its lightness times 0.9375.
QColor shadeOf(const QColor &background) {
    // Example: a window lightness of 240 becomes 225, while hue, saturation and alpha stay
    // unchanged.
    int h = 0, s = 0, l = 0, a = 255;
    background.getHsl(&h, &s, &l, &a);
    return QColor::fromHsl(h, s, static_cast<int>(l * 0.9375), a);
}

} // namespace

// Only the caption column is filled here, read-only and shaded; the three channel columns stay
// empty until fillPart. The command dictionary is added before bindItems so that the toggle and
// the button find their entries.
ChannelsEditor::ChannelsEditor(QWidget *leader) : SubbasinPartEditor("beChannelsDialog", "beChannelNameText", leader) {
    table_ = newTalTable(this, QStringLiteral("beChannelsTable"));
    loadInit(QStringLiteral("BasinDictionary"), QStringLiteral("beChannelsDialog"));
    setObjectName(QStringLiteral("beChannelsDialog"));
    setDestroyOnClose(true);
    setCategoryFlags(kCategoryBasin);
    toggle_ = qobject_cast<QAbstractButton *>(findItem(QStringLiteral("beChannels8PtCrossToggle")));
    editButton_ = findItem(QStringLiteral("beChannelsEdit8PtButton"));
    const bool metric = isMetric();
    table_->setColumnCount(4);
    table_->setRowCount(8);
    table_->showColumnHeader(1);
    table_->showRowHeader(0);
    table_->setColumnsSelectable(0);
    table_->setColumnTitle(0, QString());
    table_->setColumnTitle(1, QStringLiteral("Collector\nChannel 1"));
    table_->setColumnTitle(2, QStringLiteral("Collector\nChannel 2"));
    table_->setColumnTitle(3, QStringLiteral("Main\nChannel"));
    for (int r = 0; r < 8; ++r) {
        table_->setCellText(r, 0, QString::fromUtf8(metric ? kChannelRows[r].metric : kChannelRows[r].english));
        table_->setCellReadOnly(r, 0, 1);
        table_->setCellJustify(r, 0, 0);
        shade(r, 0, true);
    }
    bindButtons("beChannelsOKButton", "beChannelsApplyButton", "beChannelsCancelButton");
    commandSpace()->addDictionary(makeCommandDict(kChannelCommands));
    commandSpace()->bindItems();
}

// The toggle is enabled only for flag 1; fillPart sets the same state again each time it fills the
// table.
void ChannelsEditor::setMuskingumCungeMode(int flag) {
    muskingumCunge_ = flag;
    if (toggle_)
        toggle_->setEnabled(flag == 1);
}

bool ChannelsEditor::hasPart(Subbasin &s) const { return kinematicWaveOf(s) != nullptr; }

// Locked cells get the darker shade and editable cells the base colour, so the same call both
// locks a cell visually and unlocks it.
void ChannelsEditor::shade(int row, int column, bool on) {
    table_->setCellBackground(row, column, on ? shadeOf(palette().color(QPalette::Window)) : palette().color(QPalette::Base));
}

void ChannelsEditor::shapeCell(int column, const std::string &text) {
    // A new pop-down replaces any editor the cell had. Its choices are the three shapes and an
    // empty entry; "8 POINT" is not offered, so it appears only through setEightPoint.
    auto cell = std::make_unique<htablePopdownCell>(table_);
    cell->setChoices(QStringList{QStringLiteral("TRAPEZOID"), QStringLiteral("DEEP"), QStringLiteral("CIRCULAR"),
                                 QString()});
    table_->setCellEditor(kShapeRow, column, std::move(cell));
    table_->setCellText(kShapeRow, column, QString::fromStdString(text));
    table_->setCellReadOnly(kShapeRow, column, 0);
    table_->setCellJustify(kShapeRow, column, 0);
    shade(kShapeRow, column, false);
}

void ChannelsEditor::layOutTable() {
    // The width never drops below 400. Example: at 600 with a narrow caption column of 300, each
    // channel column gets 100, or 92 while the vertical scroll bar is visible.
    const int usable = std::max(table_->viewport()->width(), 400);
    table_->setColumnWidth(0, captionWidth(table_, "Contributing Area per Collector (sq mi)", usable));
    const bool vertical = table_->verticalScrollBar() && table_->verticalScrollBar()->isVisible();
    for (int c = 1; c <= 3; ++c)
        table_->setColumnWidth(c, usable / 6 - (vertical ? 8 : 0));
}

void ChannelsEditor::resizeEvent(QResizeEvent *event) {
    SubbasinPartEditor::resizeEvent(event);
    // A resize can come before the table exists, so the layout runs only once table_ is set.
    if (table_)
        layOutTable();
}

void ChannelsEditor::fillPart(Subbasin &s) {
    // kw is dereferenced without a check, so the subbasin must have a kinematic wave transform,
    // which is what hasPart tests.
    KinematicWaveTransform *kw = kinematicWaveOf(s);
    layOutTable();
    for (int ch = 1; ch <= 3; ++ch) {
        KinematicWaveChannel channel;
        kw->getChannel(ch, channel);
        const PrecisionNumber *values[8] = {&channel.length, &channel.slope, &channel.manningsN, nullptr,
                                            &channel.width, &channel.sideSlope, &channel.contributingArea, nullptr};
        for (int r = 0; r < 8; ++r) {
            if (r == kShapeRow)
                continue;
            // A step count below 1 is shown as an empty cell and not as 0.
            const std::string text = r == kStepsRow ? (channel.increments >= 1 ? std::to_string(channel.increments)
                                                                              : std::string())
                                                    : numberText(*values[r]);
            // Example: the slope row has help 2 on the collectors and 12 on the main channel.
            table_->setCell(r, ch, text, kChannelRows[r].helpBase + (ch == kMainChannel ? 10 : 0), channelsFieldHelp);
            table_->setCellJustify(r, ch, 2);
            table_->setCellReadOnly(r, ch, 0);
            shade(r, ch, false);
        }
        // A shape code outside 0 to 3 shows as TRAPEZOID, and so does an 8-point shape on a
        // collector. On the main channel "8 POINT" is first put in the pop-down and is then
        // replaced by setEightPoint below.
        const int shape = channel.shape >= 0 && channel.shape <= 3 ? channel.shape : 0;
        shapeCell(ch, kShapes[shape == 3 && ch != kMainChannel ? 0 : shape]);
    }
    KinematicWaveChannel main;
    kw->getChannel(kMainChannel, main);
    const bool eightPoint = main.shape == 3;
    // The toggle is cleared first so a previous subbasin's state does not carry over; it is
    // checked again only for an 8-point main channel.
    if (toggle_) {
        toggle_->setChecked(false);
        toggle_->setEnabled(muskingumCunge_ == 1);
    }
    if (eightPoint) {
        if (toggle_)
            toggle_->setChecked(true);
        setEightPoint(true);
    } else if (editButton_) {
        editButton_->setEnabled(false);
    }
    // The main channel has no contributing area.
    table_->setCell(kAreaRow, kMainChannel, "");
    table_->setCellReadOnly(kAreaRow, kMainChannel, 1);
    shade(kAreaRow, kMainChannel, true);
    table_->redrawAll();
}

void ChannelsEditor::setEightPoint(bool on) {
    // A running edit is ended first so its text is committed before the cell editors are swapped.
    if (table_->isEditing())
        table_->endEdit();
    if (editButton_)
        editButton_->setEnabled(on);
    if (on) {
        table_->setCellEditor(kShapeRow, kMainChannel, std::make_unique<htableTextCell>(table_));
        table_->setCellText(kShapeRow, kMainChannel, QStringLiteral("8 POINT"));
        table_->setCellReadOnly(kShapeRow, kMainChannel, 1);
        shade(kShapeRow, kMainChannel, true);
    } else {
        // When switched off, the main channel's shape pop-down takes its text from Collector
        // Channel 1, not from the earlier main channel value.
        shapeCell(kMainChannel, table_->cellText(kShapeRow, 1, 0));
    }
    // Rows 4 and 5 hold width and side slope; the 8-point section takes their place, so they are
    // locked while it is on.
    for (int r : {4, 5}) {
        table_->setCellReadOnly(r, kMainChannel, on ? 1 : 0);
        shade(r, kMainChannel, on);
    }
    table_->redrawAll();
}

void ChannelsEditor::editCrossSection() {
    if (table_->isEditing())
        table_->endEdit();
    // The cross-section editor opens for the same subbasin, with this editor as its owner.
    openCrossSection(subbasinName(), this);
}

// Only the channel columns 1 to 3 are compared, so the fixed captions never count as edits.
bool ChannelsEditor::isModified() const { return cellsModified(table_, 1, 3) || QorDialog::isModified(); }

int ChannelsEditor::checkPart(Subbasin &) {
    if (table_->isEditing())
        table_->endEdit();
    // The first failing cell wins, and its nonzero result is returned; e.g. a bad slope in column
    // 3 gives "Invalid value for Main Channel Slope".
    for (int ch = 1; ch <= 3; ++ch)
        for (int r = 0; r < 8; ++r) {
            const std::string message = std::string("Invalid value for ") + kChannelColumns[ch - 1] + " " +
                                        kChannelRows[r].name;
            if (r == kStepsRow) {
                if (const int refused = checkWholeCell(table_, r, ch, message))
                    return refused;
            } else if (kChannelRows[r].code != 0) {
                if (const int refused = checkCell(table_, r, ch, kChannelRows[r].code, message))
                    return refused;
            }
        }
    return 0;
}

int ChannelsEditor::applyTable() {
    // With tableOnly_ set, writePart leaves the Muskingum-Cunge routing flag unchanged; the flag
    // is cleared again whatever apply returns.
    tableOnly_ = true;
    const int result = apply();
    tableOnly_ = false;
    return result;
}

void ChannelsEditor::writePart(Subbasin &s) {
    if (table_->isEditing())
        table_->endEdit();
    KinematicWaveTransform *kw = kinematicWaveOf(s);
    for (int ch = 1; ch <= 3; ++ch) {
        // Each channel starts as trapezoid with 2 steps and undefined; it becomes defined only
        // when a value cell has text, the shape is not trapezoid, or the step count is not 2. A
        // column left blank with TRAPEZOID and 2 steps is therefore passed to setChannel as
        // undefined.
        KinematicWaveChannel channel;
        channel.shape = 0;
        channel.increments = 2;
        int defined = 0;
        PrecisionNumber *values[8] = {&channel.length, &channel.slope, &channel.manningsN, nullptr,
                                      &channel.width, &channel.sideSlope, &channel.contributingArea, nullptr};
        for (int r : {0, 1, 2, 4, 5, 6}) {
            const std::string text = table_->cellText(r, ch, 0);
            if (text.empty())
                continue;
            *values[r] = PrecisionNumber(text);
            table_->cellText(r, ch, 1);
            defined = 1;
        }
        const std::string shape = table_->cellText(kShapeRow, ch, 0);
        // An empty or unknown shape text keeps code 0 (trapezoid), and "8 POINT" counts only in
        // the main channel column.
        if (shape == "DEEP" || shape == "CIRCULAR" || (shape == "8 POINT" && ch == kMainChannel)) {
            channel.shape = shape == "DEEP" ? 1 : shape == "CIRCULAR" ? 2 : 3;
            defined = 1;
        }
        const std::string steps = table_->cellText(kStepsRow, ch, 0);
        if (!steps.empty()) {
            // Example: "5" sets increments to 5 and marks the channel defined; "2" leaves the
            // default in place and sets nothing by itself.
            const int n = wholeNumber(steps, 2);
            table_->cellText(kStepsRow, ch, 1);
            if (n != 2) {
                channel.increments = n;
                defined = 1;
            }
        }
        kw->setChannel(ch, channel, defined);
    }
    // The routing flag is written only on a full apply, and only as 1 when the toggle exists and
    // is checked.
    if (!tableOnly_)
        kw->setRouteWithMuskingumCunge(toggle_ && toggle_->isChecked() ? 1 : 0);
    table_->redrawAll();
}

// ---- cross section ----

namespace {

// Row captions: row r holds point r+1, from left to right across the section.
const char *const kPointNames[8] = {"1. far left",    "2. left overbank",  "3. left bank",       "4. left channel",
                                    "5. right channel", "6. right bank", "7. right overbank", "8. far right"};
const char *const kNItems[3] = {"be8PtLeftOverbankText", "be8PtMainChannelText", "be8PtRightOverbankText"};
const char *const kNNames[3] = {"Left Overbank", "Main Channel", "Right Overbank"};

} // namespace

CrossSectionEditor::CrossSectionEditor(QWidget *leader)
    : SubbasinPartEditor("be8PtCrossSectionDialog", "be8PtBasinText", leader) {
    // The three Manning's n fields are created before loadInit, like the table, and get help field
    // indices 1 to 3; the table cells continue from 4.
    for (int i = 0; i < 3; ++i)
        n_[i] = newTalTextitem(this, QString::fromUtf8(kNItems[i]));
    table_ = newTalTable(this, QStringLiteral("be8PtCrossSectionTable"));
    loadInit(QStringLiteral("BasinDictionary"), QStringLiteral("be8PtCrossSectionDialog"));
    setObjectName(QStringLiteral("be8PtCrossSectionDialog"));
    setDestroyOnClose(true);
    setCategoryFlags(kCategoryBasin);
    for (int i = 0; i < 3; ++i) {
        n_[i]->setHelpFunction(crossSectionFieldHelp);
        n_[i]->setFieldIndex(i + 1);
    }
    if (auto *box = qobject_cast<QGroupBox *>(findItem(QStringLiteral("be8PtBoxItem"))))
        box->setTitle(isMetric() ? QStringLiteral("Coordinates (m)") : QStringLiteral("Coordinates (ft)"));
    table_->setColumnCount(3);
    table_->setRowCount(8);
    table_->showColumnHeader(1);
    table_->showRowHeader(0);
    table_->setColumnsSelectable(0);
    table_->setColumnTitle(0, QString());
    table_->setColumnTitle(1, QStringLiteral("X"));
    table_->setColumnTitle(2, QStringLiteral("Y"));
    for (int r = 0; r < 8; ++r) {
        table_->setCellText(r, 0, QString::fromUtf8(kPointNames[r]));
        table_->setCellReadOnly(r, 0, 1);
        table_->setCellJustify(r, 0, 0);
    }
    bindButtons("be8PtCrossSectionOKButton", "be8PtCrossSectionApplyButton", "be8PtCrossSectionCancelButton");
    commandSpace()->bindItems();
}

bool CrossSectionEditor::hasPart(Subbasin &s) const { return kinematicWaveOf(s) != nullptr; }

void CrossSectionEditor::layOutTable() {
    // The width never drops below 300; the caption column is sized for its widest caption and each
    // coordinate column gets a quarter.
    const int usable = std::max(table_->viewport()->width(), 300);
    table_->setColumnWidth(0, captionWidth(table_, "7. right overbank", usable));
    table_->setColumnWidth(1, usable / 4);
    table_->setColumnWidth(2, usable / 4);
}

void CrossSectionEditor::resizeEvent(QResizeEvent *event) {
    SubbasinPartEditor::resizeEvent(event);
    if (table_)
        layOutTable();
}

void CrossSectionEditor::fillPart(Subbasin &s) {
    KinematicWaveTransform *kw = kinematicWaveOf(s);
    // As in the channels editor, kw is used without a check, so a kinematic wave transform is
    // required.
    const ParameterValue *values[3] = {&kw->leftOverbankN(), &kw->mainChannelN(), &kw->rightOverbankN()};
    for (int i = 0; i < 3; ++i)
        showText(n_[i], numberText(*values[i]));
    layOutTable();
    PrecisionNumberArray stations, elevations;
    kw->getCrossSection(stations, elevations);
    for (int r = 0; r < 8; ++r) {
        // Help indices run 4 to 11 down the rows, after the three Manning's n fields.
        table_->setCell(r, 1, numberText(stations.at(r)), r + 4, crossSectionFieldHelp);
        table_->setCell(r, 2, numberText(elevations.at(r)), r + 4, crossSectionFieldHelp);
        table_->setCellJustify(r, 1, 2);
        table_->setCellJustify(r, 2, 2);
    }
    table_->redrawAll();
}

bool CrossSectionEditor::isModified() const { return cellsModified(table_, 1, 2) || QorDialog::isModified(); }

int CrossSectionEditor::checkPart(Subbasin &) {
    // The Manning's n fields are checked before the table, and focus moves to the first bad field.
    for (int i = 0; i < 3; ++i)
        if (checkParameterText(kKwRoughnessCode, fieldText(n_[i], 40)) != 0) {
            note(std::string("Invalid value for ") + kNNames[i] + " Manning's n");
            n_[i]->setFocus();
            return -1;
        }
    if (table_->isEditing())
        table_->endEdit();
    // The points are where the user puts them (stations and elevations may be zero or below);
    // only a text that is not a number is refused.
    for (int r = 0; r < 8; ++r)
        for (int c = 1; c <= 2; ++c) {
            const std::string text = table_->cellText(r, c, 0);
            PrecisionNumber number;
            // An empty cell passes; e.g. text that is not a number in row 2, column 2 gives
            // "Invalid value for Elevation 3".
            if (!text.empty() && number.setText(text) != 0) {
                table_->clearCellSelection();
                table_->selectCell(r, c);
                note(std::string("Invalid value for ") + (c == 1 ? "Station " : "Elevation ") + std::to_string(r + 1));
                return -1;
            }
        }
    return 0;
}

void CrossSectionEditor::writePart(Subbasin &s) {
    KinematicWaveTransform *kw = kinematicWaveOf(s);
    std::string texts[3];
    // Each text is read before acceptText is called on its field, and all three are written only
    // after the loop.
    for (int i = 0; i < 3; ++i) {
        texts[i] = fieldText(n_[i], 40);
        acceptText(n_[i]);
    }
    kw->setLeftOverbankManningsN(texts[0]);
    kw->setMainChannelManningsN(texts[1]);
    kw->setRightOverbankManningsN(texts[2]);
    if (table_->isEditing())
        table_->endEdit();
    PrecisionNumberArray stations, elevations;
    for (int r = 0; r < 8; ++r) {
        // Every row is written, empty cells included, and both arrays are then set together.
        stations.at(r) = PrecisionNumber(table_->cellText(r, 1, 1));
        elevations.at(r) = PrecisionNumber(table_->cellText(r, 2, 1));
    }
    kw->setCrossSection(stations, elevations);
    table_->redrawAll();
}

// ---- openers ----

SubbasinPartEditor *openChannels(const std::string &subbasin, bool muskingumCunge, QWidget *owner) {
    // The editor is built with its Muskingum-Cunge mode, so its 8-point toggle is enabled only
    // when that mode is on.
    return openPartEditor("beChannelsDialog", subbasin, owner, [muskingumCunge] {
        auto *editor = new ChannelsEditor;
        editor->setMuskingumCungeMode(muskingumCunge ? 1 : 0);
        return editor;
    });
}

SubbasinPartEditor *openCrossSection(const std::string &subbasin, QWidget *owner) {
    // The cross-section editor has no mode to set; it is found and opened by its own dialog name.
    return openPartEditor("be8PtCrossSectionDialog", subbasin, owner, [] { return new CrossSectionEditor; });
}

} // namespace tal::basined

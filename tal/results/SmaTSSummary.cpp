// The soil-moisture-accounting table and its configuration dialog.
#include "tal/results/SmaTSSummary.h"

#include "tal/basin/BasinManager.h"
#include "tal/basin/Subbasin.h"
#include "tal/core/KindCodes.h"
#include "tal/core/UnitValue.h"
#include "tal/methods/SMALoss.h"
#include "tal/results/ResultResources.h"
#include "tal/widgets/talGlobal.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenuBar>

namespace tal {

namespace {

using Flag = int SmaTSSummaryOptions::*;

// The columns after date and time: heading index 2 + i shows series kColumns[i].series when
// its flag is set (in the user-defined layout).
struct ColumnRow {
    // The options flag that shows this column in the user-defined layout.
    Flag flag;
    int series;
};
// The order is the heading order: entry i is headed by list entry i + 2 and shows record series
// kColumns[i].series. The first kStandardColumns entries make up the standard layout.
constexpr ColumnRow kColumns[] = {
    {&SmaTSSummaryOptions::showPrecipitation, 0},    {&SmaTSSummaryOptions::showSurfaceExcess, 1},
    {&SmaTSSummaryOptions::showCanopyStorage, 9},    {&SmaTSSummaryOptions::showSurfaceStorage, 10},
    {&SmaTSSummaryOptions::showSoilStorage, 11},     {&SmaTSSummaryOptions::showGw1Storage, 12},
    {&SmaTSSummaryOptions::showGw2Storage, 13},      {&SmaTSSummaryOptions::showGw1Outflow, 7},
    {&SmaTSSummaryOptions::showGw2Outflow, 8},       {&SmaTSSummaryOptions::showCanopyOverflow, 2},
    {&SmaTSSummaryOptions::showSoilInfiltration, 3}, {&SmaTSSummaryOptions::showPercolationToGw1, 4},
    {&SmaTSSummaryOptions::showPercolationToGw2, 5}, {&SmaTSSummaryOptions::showDeepPercolation, 6},
    {&SmaTSSummaryOptions::showCanopyEt, 14},        {&SmaTSSummaryOptions::showSurfaceEt, 15},
    {&SmaTSSummaryOptions::showSoilEt, 16},          {&SmaTSSummaryOptions::showTotalEt, 17},
};
constexpr int kStandardColumns = 9; // headings 2 to 10

// The configuration dialog's toggles, in the order of the flags.
struct ToggleRow {
    const char *item;
    Flag flag;
};
// Each toggle item both shows and stores one options flag; the item names are spelled as the
// dialog layout names them.
constexpr ToggleRow kToggles[] = {
    {"smaOpt_Preciptation", &SmaTSSummaryOptions::showPrecipitation},
    {"smaOpt_CanopyStorage", &SmaTSSummaryOptions::showCanopyStorage},
    {"smaOpt_SurfaceStorage", &SmaTSSummaryOptions::showSurfaceStorage},
    {"smaOpt_SoilStorage", &SmaTSSummaryOptions::showSoilStorage},
    {"smaOpt_GW1Storage", &SmaTSSummaryOptions::showGw1Storage},
    {"smaOpt_GW2Storage", &SmaTSSummaryOptions::showGw2Storage},
    {"smaOpt_SurfaceExcess", &SmaTSSummaryOptions::showSurfaceExcess},
    {"smaOpt_GW1Outflow", &SmaTSSummaryOptions::showGw1Outflow},
    {"smaOpt_GW2Outflow", &SmaTSSummaryOptions::showGw2Outflow},
    {"smaOpt_CanopyOverflow", &SmaTSSummaryOptions::showCanopyOverflow},
    {"smaOpt_SoilInfiltration", &SmaTSSummaryOptions::showSoilInfiltration},
    {"smaOpt_PercolationGW1", &SmaTSSummaryOptions::showPercolationToGw1},
    {"smaOpt_PercolationGW2", &SmaTSSummaryOptions::showPercolationToGw2},
    {"smaOpt_DeepPercolation", &SmaTSSummaryOptions::showDeepPercolation},
    {"smaOpt_CanopyET", &SmaTSSummaryOptions::showCanopyEt},
    {"smaOpt_SurfaceET", &SmaTSSummaryOptions::showSurfaceEt},
    {"smaOpt_SoilET", &SmaTSSummaryOptions::showSoilEt},
    {"smaOpt_TotalET", &SmaTSSummaryOptions::showTotalEt},
};

const char *const kConfigName = "talSmaTSSummaryConfigDialog";

// Reads a whole stored series in the unit system; its values go to the last rows of the
// column, so that a series that starts later than the storages leaves its first rows empty.
void readAligned(TimeSeriesRecord &record, int unitSystem, int decimals, int rows,
                 PrecisionNumberArray &column) {
    PrecisionNumberArray values;
    // The record's window is reset before the read and again after it, so the read starts from a
    // reset window and leaves one behind.
    record.resetWindow();
    const int read = record.retrieveNumbers(values, unitSystem);
    record.resetWindow();
    column.setSize(rows);
    // A failed read fills nothing. With 97 rows and 96 values, n is 96 and the offset is 1, so
    // values 0 to 95 go to rows 1 to 96 and row 0 stays empty. With 100 values only the last 97
    // are kept.
    const int n = std::min(read > 0 ? values.count() : 0, rows);
    const int offset = rows - n;
    for (int i = 0; i < n; ++i) {
        PrecisionNumber &v = values.at(values.count() - n + i);
        // Undefined values are skipped and leave the cell as setSize made it; defined values are
        // stored with the table's decimals.
        if (v.isDefined())
            column.at(offset + i).set(v.value(), decimals);
    }
}

SmaTSSummary *commandTable(const plat::kit::CommandContext &c) {
    return qobject_cast<SmaTSSummary *>(c.dialog);
}

// The table's menu commands, ended by a null entry. Each does nothing when its dialog is not an
// SmaTSSummary, and each returns 1.
const plat::kit::CommandEntry kTableCommands[] = {
    {"smaEdit_StdTable",
     [](const QString &, plat::kit::CommandContext &c) {
         if (SmaTSSummary *t = commandTable(c))
             t->setStandardLayout(1);
         return 1;
     }},
    {"smaEdit_UserDefTable",
     [](const QString &, plat::kit::CommandContext &c) {
         if (SmaTSSummary *t = commandTable(c))
             t->setStandardLayout(0);
         return 1;
     }},
    {"smaEdit_ConfigTable",
     [](const QString &, plat::kit::CommandContext &c) {
         if (SmaTSSummary *t = commandTable(c))
             t->configure();
         return 1;
     }},
    {nullptr, nullptr},
};

SmaTSSummaryConfig *configDialog(const plat::kit::CommandContext &c) {
    return qobject_cast<SmaTSSummaryConfig *>(c.dialog);
}

// The configuration dialog's buttons, ended the same way; each reaches the dialog only through the
// cast.
const plat::kit::CommandEntry kConfigCommands[] = {
    {"talSmaTSSConfigOKButton",
     [](const QString &, plat::kit::CommandContext &c) {
         if (SmaTSSummaryConfig *d = configDialog(c))
             d->ok();
         return 1;
     }},
    {"talSmaTSSConfigCancelButton",
     [](const QString &, plat::kit::CommandContext &c) {
         if (SmaTSSummaryConfig *d = configDialog(c))
             d->cancel();
         return 1;
     }},
    {"talSmaTSSConfigResetButton",
     [](const QString &, plat::kit::CommandContext &c) {
         if (SmaTSSummaryConfig *d = configDialog(c))
             d->reset();
         return 1;
     }},
    {nullptr, nullptr},
};

} // namespace

int getSoilMoistureState(Subbasin &subbasin, SmaSeriesRecord &record) {
    // The record is emptied first, so every failure below leaves it with no rows and empty series.
    record.rows = 0;
    record.times = DateTimeArray();
    for (PrecisionNumberArray &s : record.series)
        s = PrecisionNumberArray();
    auto *sma = dynamic_cast<SMALoss *>(subbasin.lossRate());
    // Only a computed subbasin whose loss method is SMA has states to read.
    if (!sma || !subbasin.isComputed())
        return -1;
    const int system = basinUnitSystem();
    // The English unit system gets 2 decimals and every other system gets 1.
    const int decimals = system == kUnitSystemEnglish ? 2 : 1;
    // The storages hold a value at the start of the run: their times are the table's rows.
    TimeSeriesRecord &canopy = sma->series(0);
    PrecisionNumberArray ignored;
    canopy.resetWindow();
    // The canopy storage's times set the row count and the time of every row. Its values are read
    // again below as series 9.
    const int rows = canopy.retrieveNumbersWithTimes(record.times, ignored, system);
    canopy.resetWindow();
    if (rows <= 0)
        return -1;
    record.rows = rows;
    // A missing groundwater layer gives a column of rows empty cells, so every series has the same
    // row count.
    auto read = [&](TimeSeriesRecord *r, int index) {
        if (r)
            readAligned(*r, system, decimals, rows, record.series[static_cast<std::size_t>(index)]);
        else
            record.series[static_cast<std::size_t>(index)].setSize(rows);
    };
    SMAGroundwaterStorage *gw1 = sma->groundwaterLayer(1);
    SMAGroundwaterStorage *gw2 = sma->groundwaterLayer(2);
    // Arguments are the record's series indices that kColumns refers to; they follow neither
    // display order nor the SMA series numbers.
    read(&sma->precipitationRecord(), 0);
    read(&sma->excessRecord(), 1);
    read(&sma->series(1), 2);
    read(&sma->series(5), 3);
    read(&sma->series(8), 4);
    read(gw1 ? &gw1->percolationSeries : nullptr, 5);
    read(gw2 ? &gw2->percolationSeries : nullptr, 6);
    read(gw1 ? &gw1->outflowSeries : nullptr, 7);
    read(gw2 ? &gw2->outflowSeries : nullptr, 8);
    read(&sma->series(0), 9);
    read(&sma->series(3), 10);
    read(&sma->series(6), 11);
    read(gw1 ? &gw1->storageSeries : nullptr, 12);
    read(gw2 ? &gw2->storageSeries : nullptr, 13);
    read(&sma->series(2), 14);
    read(&sma->series(4), 15);
    read(&sma->series(7), 16);
    // Total ET sums the canopy, surface and soil ET (series 14 to 16), and an undefined part
    // counts as 0. Row 0, the start-of-run storage row, is left as setSize made it.
    PrecisionNumberArray &total = record.series[17];
    total.setSize(rows);
    for (int i = 1; i < rows; ++i) {
        double sum = 0;
        for (int s = 14; s <= 16; ++s) {
            const PrecisionNumber &v = record.series[static_cast<std::size_t>(s)].at(i);
            if (v.isDefined())
                sum += v.value();
        }
        total.at(i).set(sum, decimals);
    }
    return 0;
}

// ---- the table ----

SmaTSSummary::SmaTSSummary()
    : TSSummary("talPrintTSSummary"), record_(std::make_unique<SmaSeriesRecord>()) {
    // The model exists before setUp, so setupColumns always finds one. If setUp fails, the window
    // gets no commands and no columns.
    model_ = new SeriesTableModel(this);
    if (!setUp("talSmaTSSummary"))
        return;
    if (plat::kit::CommandSpace *space = commandSpace())
        space->addDictionary(makeCommandDict(kTableCommands));
    setupColumns();
}

SmaTSSummary::~SmaTSSummary() = default;

std::vector<std::string> SmaTSSummary::smaSubbasins() const {
    std::vector<std::string> names;
    if (BasinManager *basin = watch_ ? watch_->basin() : nullptr)
        for (const HydrologicElement *e :
             basin->getElementsOfKinds(kElementSubbasin, kElementGriddedSubbasin))
            if (e->lossRateCode() == SMALoss::kCode)
                names.push_back(e->name());
    return names;
}

void SmaTSSummary::fetch() {
    // A missing element, or one that is not a Subbasin, sets fetch_ to -1 and empties the record.
    auto *subbasin = watch_ ? dynamic_cast<Subbasin *>(watch_->element(current_)) : nullptr;
    fetch_ = subbasin ? getSoilMoistureState(*subbasin, *record_) : -1;
    if (!subbasin)
        *record_ = SmaSeriesRecord();
}

void SmaTSSummary::fillHeader() {
    // Filling the header goes back to the standard layout and the first SMA subbasin. The watched
    // element makes that subbasin's deletion close the window.
    standard_ = 1;
    const std::vector<std::string> names = smaSubbasins();
    current_ = names.empty() ? std::string() : names.front();
    if (watch_)
        watch_->setWatchedElement(current_);
    fetch();
    TSSummary::fillHeader();
}

void SmaTSSummary::updateElementMenu() {
    const std::vector<std::string> names = smaSubbasins();
    values_.texts["OptionName"] = current_;
    fillElementMenu(names, current_);
}

void SmaTSSummary::selectElement(const std::string &name) {
    // An empty, unchanged or unknown name is ignored, so a stale menu entry does nothing.
    if (name.empty() || name == current_ || !watch_ || !watch_->element(name))
        return;
    values_.texts["OptionName"] = name;
    current_ = name;
    watch_->setWatchedElement(current_);
    fetch();
    setupColumns();
    writeValues();
}

void SmaTSSummary::setStandardLayout(int standard) {
    standard_ = standard ? 1 : 0;
    setupColumns();
}

void SmaTSSummary::setupColumns() {
    if (!model_)
        return;
    if (table_ && table_->resultModel() != model_)
        table_->setResultModel(model_);
    // Headings come from the unit system's column list by fixed position, so an entry missing from
    // the list gives an empty heading.
    const std::vector<std::string> all = loadColumnList(
        "talSmaTssColumns", byUnitSystem(unitSystem_, "talSmaEnglishColumns", "talSmaMetricColumns"));
    auto heading = [&all](std::size_t i) { return i < all.size() ? all[i] : std::string(); };
    std::vector<std::string> headings{heading(0), heading(1)};
    std::vector<SeriesColumn> columns{{SeriesColumn::Date, nullptr, 0},
                                      {SeriesColumn::Time, nullptr, 0}};
    const SmaTSSummaryOptions &options = smaSeriesTableOptions();
    for (int i = 0; i < static_cast<int>(std::size(kColumns)); ++i) {
        // The standard layout shows the first nine entries, while the user layout reads each
        // entry's flag from the shared options.
        const bool shown = standard_ ? i < kStandardColumns : options.*(kColumns[i].flag) != 0;
        if (!shown)
            continue;
        headings.push_back(heading(static_cast<std::size_t>(i) + 2));
        // Columns point into record_'s series, so the model reads the fetched values in place
        // instead of copying them.
        columns.push_back(SeriesColumn{
            SeriesColumn::Values, &record_->series[static_cast<std::size_t>(kColumns[i].series)], 0});
    }
    // Rows are 0 unless the last fetch succeeded, so a failed fetch shows only the headings.
    model_->reset(std::move(headings), std::move(columns), &record_->times,
                  fetch_ == 0 ? record_->rows : 0);
    setWindowTitleFor(current_);
    // Widths come from the headings first and are then widened to fit the data.
    if (table_) {
        table_->layoutColumns();
        table_->fitColumnWidths();
    }
    // Both layout actions are made checkable, and only the one for the active layout is checked.
    for (QAction *action : findChildren<QAction *>()) {
        if (action->objectName() == QLatin1String("smaEdit_StdTable")) {
            action->setCheckable(true);
            action->setChecked(standard_ == 1);
        } else if (action->objectName() == QLatin1String("smaEdit_UserDefTable")) {
            action->setCheckable(true);
            action->setChecked(standard_ == 0);
        }
    }
}

void SmaTSSummary::configure() {
    // Only one configuration dialog is open at a time, under the key " "; the columns are set up
    // again either way.
    if (!findOpenDialog(kConfigName, " ", 0)) {
        auto *config = new SmaTSSummaryConfig(this);
        addDependent(config);
        config->open();
    }
    setupColumns();
}

// ---- the configuration dialog ----

SmaTSSummaryConfig::SmaTSSummaryConfig(SmaTSSummary *table) : QorDialog(table), table_(table) {
    setWindowFlag(Qt::Window);
    // On a failed load the dialog gets no name and no commands, and open then shows nothing
    // because the first toggle cannot be found.
    if (!loadInit(QStringLiteral("TalSummaryDictionary"), QStringLiteral("talSmaTSSummaryConfig")))
        return;
    setObjectName(QString::fromLatin1(kConfigName));
    setDestroyOnClose(true);
    if (plat::kit::CommandSpace *space = commandSpace())
        space->addDictionary(makeCommandDict(kConfigCommands));
}

void SmaTSSummaryConfig::showFlags(const SmaTSSummaryOptions &flags) {
    for (const ToggleRow &row : kToggles)
        if (auto *toggle = qobject_cast<QAbstractButton *>(findItem(QString::fromLatin1(row.item))))
            toggle->setChecked(flags.*(row.flag) != 0);
}

void SmaTSSummaryConfig::open() {
    // Shown only for a table window of an open basin model.
    if (!table_ || !findItem(QString::fromLatin1(kToggles[0].item)))
        return;
    showFlags(smaSeriesTableOptions());
    // counted_ pairs each opened count with exactly one closed count, however often open and close
    // run.
    if (!counted_) {
        counted_ = true;
        countResultWindowOpened();
    }
    QorDialog::open();
}

void SmaTSSummaryConfig::close() {
    if (counted_) {
        counted_ = false;
        countResultWindowClosed();
    }
    QorDialog::close();
}

void SmaTSSummaryConfig::ok() {
    SmaTSSummaryOptions &options = smaSeriesTableOptions();
    for (const ToggleRow &row : kToggles) {
        auto *toggle = qobject_cast<QAbstractButton *>(findItem(QString::fromLatin1(row.item)));
        // A toggle that cannot be found clears its flag.
        options.*(row.flag) = toggle && toggle->isChecked() ? 1 : 0;
    }
    // The owning table applies the new flags at once, before the dialog closes.
    if (table_)
        table_->setupColumns();
    close();
}

void SmaTSSummaryConfig::cancel() { close(); }

// Shows the default flags without storing them; only ok stores what the toggles show.
void SmaTSSummaryConfig::reset() { showFlags(SmaTSSummaryOptions()); }

} // namespace tal

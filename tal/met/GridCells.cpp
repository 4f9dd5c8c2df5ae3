// Grid cells and the grid-cell file.
#include "tal/met/GridCells.h"

#include "tal/core/KeywordBlock.h"
#include "tal/core/Messages.h"
#include "tal/core/MissingValue.h"
#include "tal/core/TextFormat.h"
#include "tal/met/GriddedKstRecord.h"
#include "tal/methods/GriddedSCSLoss.h"
#include "tal/methods/LossRateMethod.h"
#include "tal/methods/ModClarkTransform.h"
#include "tal/methods/TransformMethod.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <strings.h>

namespace tal {

namespace {

// Storm offsets shared by all cells: GridLoader sets them for each subbasin, and cellPrecipitation
// adds them to a cell's coordinates.
int g_offsetX = 0;
int g_offsetY = 0;
// Compared with kMissingRecordSetZero in cellPrecipitation. Every other value makes missing
// precipitation fail the step.
int g_missingRecordAction = 0;
// The modified Clark cell behind the cell-routing interface.
class ModClarkCellRouting : public GridCellRouting {
public:
    // Only a ModClarkTransform is accepted. The interval must be at least 1 minute and at most 1e9
    // so that the int cast stays in range, and the negated test also rejects NaN. Note that setup
    // takes the largest travel length before the area.
    int setUp(const TransformMethod &transform, double travelLength, double area,
              double largestTravelLength, double intervalMinutes) override {
        const auto *modClark = dynamic_cast<const ModClarkTransform *>(&transform);
        if (!modClark || !(intervalMinutes >= 1.0) || intervalMinutes > 1e9)
            return -1;
        return cell_.setup(*modClark, travelLength, largestTravelLength, area,
                           static_cast<int>(intervalMinutes));
    }
    double step(double excess, const DateTime &) override { return cell_.step(excess); }
    double currentOutflow() const override { return cell_.currentFlow(); }
    void print(std::ostream &out) const override { cell_.saveState(out); }
    // Hands the cell the token text from the current position onward. The min keeps substr in
    // range when the position is past the end, which gives an empty stream.
    int readState(StateTokens &tokens) override {
        std::istringstream rest(tokens.text().substr(std::min(tokens.text().size(),
                                                              tokens.position())));
        return cell_.loadState(rest);
    }
    int setStartState(int startFromState) override {
        // initialise is given a local copy of the flag, not the parameter itself.
        int fromState = startFromState;
        return cell_.initialise(fromState);
    }

private:
    ModClarkCell cell_;
};

// Default maker used by createRouting. If a null maker is installed through
// setGridCellRoutingMaker, every createRouting returns -1.
GridCellRoutingMaker g_routingMaker = &makeModClarkCellRouting;

// Only this many values of a line are kept; further ones are only counted.
constexpr int kStoredTokens = 5;

// Each value equals its label's index in columnOfLabel's table. kSmaUnit is left out of the
// default order.
enum Column { kXCoord = 0, kYCoord, kTravelLength, kArea, kScsCN, kSmaUnit };

struct Tokens {
    std::vector<std::string> stored;
    int count = 0;
};

// Splits on spaces, tabs, CR and LF. For example, "10 20 1.5 3.2 75 X" gives five stored tokens
// and a count of 6, which lets the callers reject lines that are too long.
Tokens splitTokens(const std::string &value) {
    Tokens tokens;
    std::size_t i = 0;
    while (i < value.size()) {
        while (i < value.size() &&
               (value[i] == ' ' || value[i] == '\t' || value[i] == '\n' || value[i] == '\r'))
            ++i;
        if (i >= value.size())
            break;
        std::size_t j = i;
        while (j < value.size() && value[j] != ' ' && value[j] != '\t' && value[j] != '\n' &&
               value[j] != '\r')
            ++j;
        if (tokens.count < kStoredTokens)
            tokens.stored.push_back(value.substr(i, j - i));
        ++tokens.count;
        i = j;
    }
    return tokens;
}

// Labels are matched ignoring case, and the returned index is the Column value. An unknown label
// gives -1.
int columnOfLabel(const std::string &label) {
    static const char *const labels[] = {"xCoord", "yCoord", "TravelLength",
                                         "Area",   "ScsCN",  "SmaUnit"};
    for (int i = 0; i < 6; ++i)
        if (strcasecmp(label.c_str(), labels[i]) == 0)
            return i;
    return -1;
}

bool equalNoCase(const std::string &a, const std::string &b) {
    return a.size() == b.size() && strcasecmp(a.c_str(), b.c_str()) == 0;
}

} // namespace

int gridOffsetX() {
    return g_offsetX;
}
int gridOffsetY() {
    return g_offsetY;
}
void setGridOffsets(int x, int y) {
    g_offsetX = x;
    g_offsetY = y;
}

int missingRecordAction() {
    return g_missingRecordAction;
}
void setMissingRecordAction(int action) {
    g_missingRecordAction = action;
}

std::unique_ptr<GridCellRouting> makeModClarkCellRouting() {
    return std::make_unique<ModClarkCellRouting>();
}

void setGridCellRoutingMaker(GridCellRoutingMaker routing) {
    g_routingMaker = routing;
}

// All outputs are reset first, so a failure leaves them cleared or only partly filled. The stream
// is rewound on every call. Blocks are read up to the one for the subbasin, and only stormcell and
// parameterorder blocks may come before it.
int GridLoader(std::istream &in, const std::string &subbasin, GridCellList &cells, int &count,
               double &longestTravelLength, double &areaTotal, GridCoordinate &lowest,
               GridCoordinate &highest) {
    longestTravelLength = 0.0;
    areaTotal = 0.0;
    count = 0;
    cells.clear();
    lowest = GridCoordinate();
    highest = GridCoordinate();
    // A storm cell moves the storm for the subbasin of its own file only.
    setGridOffsets(0, 0);
    GridCoordinate storm, basin;
    in.clear();
    in.seekg(0);

    // Default order: x, y, travel length, area, curve number. A four-value line fills only the
    // first four.
    std::vector<int> order = {kXCoord, kYCoord, kTravelLength, kArea, kScsCN};
    bool orderGiven = false;
    KeywordList block;
    bool found = false;
    while (!found && readKeywordBlock(in, block) > 0) {
        const KeywordLine &first = block.front();
        if (first.key == "subbasin") {
            found = equalNoCase(first.value, subbasin);
        } else if (first.key == "stormcell") {
            const Tokens t = splitTokens(first.value);
            // A storm cell needs exactly two values. A basin cell is looked for only as the second
            // line of the same block.
            if (t.count != 2) {
                postMessage("Invalid Storm Cell entry in basin grid-cell file", kSeverityError,
                            kMessageList);
                return -1;
            }
            storm = GridCoordinate(std::atoi(t.stored[0].c_str()), std::atoi(t.stored[1].c_str()));
            if (block.size() > 1 && block[1].key == "basincell") {
                const Tokens b = splitTokens(block[1].value);
                if (b.count != 2) {
                    postMessage("Invalid basin cell entry in basin grid cell file", kSeverityError,
                                kMessageList);
                    return -1;
                }
                basin =
                    GridCoordinate(std::atoi(b.stored[0].c_str()), std::atoi(b.stored[1].c_str()));
            }
        } else if (first.key == "parameterorder") {
            // A later parameterorder block replaces an earlier one. Four or five labels are
            // allowed, each one known.
            const Tokens t = splitTokens(first.value);
            if (t.count < 4) {
                postMessage("Invalid parameter order entry in basin grid cell file", kSeverityError,
                            kMessageList);
                return -1;
            }
            // Only five values of a grid-cell line are kept, so a sixth column would never
            // have a value.
            if (t.count > kStoredTokens) {
                postMessage("Too many labels on parameter order entry in basin grid cell file",
                            kSeverityError, kMessageList);
                return -1;
            }
            std::vector<int> labels;
            for (const std::string &label : t.stored) {
                const int column = columnOfLabel(label);
                if (column < 0) {
                    postMessage("Unknown parameter label on parameter order entry in basin "
                                "grid-cell file",
                                kSeverityError, kMessageList);
                    return -1;
                }
                labels.push_back(column);
            }
            order = labels;
            orderGiven = true;
        } else {
            postMessage("Invalid basin cell file", kSeverityError, kMessageList);
            return -1;
        }
    }
    if (!found) {
        postMessage1("Subbasin %s is not in basin grid cell file", subbasin, kSeverityError,
                     kMessageList);
        return -1;
    }
    // Offsets apply only when both cells are defined. For example, storm 105,40 and basin 100,38
    // give offsets 5,2, so cell 10,20 reads grid cell 15,22.
    if (storm.x != GridCoordinate::kUndefined || basin.x != GridCoordinate::kUndefined) {
        if (storm.x == GridCoordinate::kUndefined || basin.x == GridCoordinate::kUndefined) {
            postMessage("Basin cell coordinates must be defined to use storm cell option",
                        kSeverityError, kMessageList);
            return -1;
        }
        setGridOffsets(storm.x - basin.x, storm.y - basin.y);
    }

    // Only the gridcell lines of the matched block are read. count rises before a line is checked,
    // so on failure it includes the bad line.
    for (const KeywordLine &line : block) {
        if (line.key != "gridcell")
            continue;
        ++count;
        const Tokens t = splitTokens(line.value);
        // With a given order, a line needs exactly that many values. With the default order it may
        // have 4 or 5.
        const bool sizeOk =
            orderGiven ? t.count == static_cast<int>(order.size()) : (t.count == 4 || t.count == 5);
        if (!sizeOk) {
            postMessage1("Invalid grid cell entry in basin grid cell file for subbasin %s",
                         subbasin, kSeverityError, kMessageList);
            return -1;
        }
        auto cell = std::make_unique<BasinGridCell>();
        // Columns a line lacks keep the cell's initial values. Numbers that do not parse read as
        // 0.
        for (std::size_t i = 0; i < t.stored.size(); ++i) {
            const char *text = t.stored[i].c_str();
            switch (order[i]) {
            case kXCoord:
                cell->x = static_cast<int>(std::strtol(text, nullptr, 10));
                break;
            case kYCoord:
                cell->y = static_cast<int>(std::strtol(text, nullptr, 10));
                break;
            case kTravelLength:
                cell->travelLength_ = std::strtod(text, nullptr);
                break;
            case kArea:
                cell->area_ = std::strtod(text, nullptr);
                break;
            case kScsCN:
                cell->curveNumber_ = std::strtod(text, nullptr);
                break;
            case kSmaUnit:
                cell->smaUnit_ = t.stored[i];
                break;
            }
        }
        // The longest travel length starts at 0. Areas equal to kMissingValue are left out of the
        // total.
        longestTravelLength = std::max(longestTravelLength, cell->travelLength_);
        if (cell->area_ != kMissingValue)
            areaTotal += cell->area_;
        // Builds the bounding box of the cells. For example, cells 3,7 and 5,2 give lowest 3,2 and
        // highest 5,7.
        if (lowest.x == GridCoordinate::kUndefined || cell->x < lowest.x)
            lowest.x = cell->x;
        if (lowest.y == GridCoordinate::kUndefined || cell->y < lowest.y)
            lowest.y = cell->y;
        if (highest.x == GridCoordinate::kUndefined || cell->x > highest.x)
            highest.x = cell->x;
        if (highest.y == GridCoordinate::kUndefined || cell->y > highest.y)
            highest.y = cell->y;
        cells.push_back(std::move(cell));
    }
    return 0;
}

// An existing loss is kept when its type equals the method's, or for the pairs 207 over 204 and
// 209 over 208. Any other existing loss is dropped and built again.
int BasinGridCell::createLoss(const LossRateMethod &method, int stepMinutes) {
    const int b = method.type();
    if (loss_) {
        const int t = loss_->type();
        if (!(t == b || (b == 207 && t == 204) || (b == 209 && t == 208)))
            loss_.reset();
    }
    if (!loss_) {
        // The cell losses the methods offer so far: initial and constant, and SCS (for the
        // lumped and the gridded curve number).
        if (b == 203)
            loss_ = std::make_unique<GridCellInitialConstantLoss>();
        else if (b == 204 || b == 207)
            loss_ = std::make_unique<GridCellSCSLoss>();
        if (!loss_) {
            postMessage("Invalid loss rate method for BasinGridCell", kSeverityError, kMessageList);
            return -1;
        }
    }
    // Type 207 needs a GriddedSCSLoss method and this cell's own curve number, which must be above
    // 0 and not missing.
    if (b == 207) {
        const auto *gridded = dynamic_cast<const GriddedSCSLoss *>(&method);
        auto *scs = dynamic_cast<GridCellSCSLoss *>(loss_.get());
        if (curveNumber_ == kMissingValue || curveNumber_ <= 0.0 || !gridded || !scs) {
            postMessage1("Invalid curve number for cell %s", formatText("%d,%d", x, y),
                         kSeverityError, kMessageList);
            return -1;
        }
        return scs->setUpGridded(*gridded, stepMinutes, curveNumber_);
    }
    return loss_->setUp(method, stepMinutes);
}

// The routing is rebuilt on every call. argument1 and argument2 reach setUp as the largest travel
// length and the interval in minutes.
int BasinGridCell::createRouting(const TransformMethod &transform, double argument1,
                                 double argument2) {
    routing_.reset();
    if (g_routingMaker)
        routing_ = g_routingMaker();
    if (!routing_)
        return -1;
    return routing_->setUp(transform, travelLength_, area_, argument1, argument2);
}

int BasinGridCell::cellPrecipitation(const GriddedRecord &record, const DateTime &time,
                                     double &precipitation, int &missingCount) const {
    (void)time;
    int status = 0;
    // The grid is read at the cell's coordinates shifted by the storm offsets.
    double value = record.cellValue(x + gridOffsetX(), y + gridOffsetY(), status);
    // Any value within 1e34 of kMissingValue is treated as missing.
    if (std::fabs(value - kMissingValue) < 1e34)
        value = kMissingValue;
    if (status != 0 || value == kMissingValue) {
        // Unless the action is set-zero, missing data fails the step. Under set-zero the value
        // becomes 0 and counts as missing, except when status is -3.
        if (missingRecordAction() != kMissingRecordSetZero) {
            postMessage1("Invalid or missing precipitation data for grid cell: %s",
                         formatText("%d, %d", x, y), kSeverityError, kMessageList);
            return -1;
        }
        precipitation = 0.0;
        if (status != -3)
            ++missingCount;
        return 0;
    }
    precipitation = value;
    return 0;
}

// Order: precipitation scaled by ratio, then loss giving excess, then routing giving outflow. A
// precipitation failure returns before the loss and routing are checked.
int BasinGridCell::computeStep(const GriddedRecord &record, const DateTime &time, double ratio,
                               double &precipitation, double &excess, double &outflow,
                               int &missingCount) {
    double p = 0.0;
    const int result = cellPrecipitation(record, time, p, missingCount);
    if (result != 0)
        return result;
    precipitation = p * ratio;
    if (!loss_ || !routing_)
        return -1;
    if (loss_->compute(precipitation, time, excess) < 0)
        return -1;
    outflow = routing_->step(excess, time);
    return 0;
}

// Gives 0 without routing, and negative outflow is clamped to 0.
double BasinGridCell::routedOutflow() const {
    if (!routing_)
        return 0.0;
    return std::max(routing_->currentOutflow(), 0.0);
}

// Writes the loss state before the routing state, the same order readState reads them back.
void BasinGridCell::print(std::ostream &out) const {
    out << "  GridCell: " << x << " " << y;
    if (loss_)
        loss_->saveState(out);
    if (routing_)
        routing_->print(out);
    out << "\n";
}

int BasinGridCell::readState(StateTokens &tokens) {
    if (!loss_ || !routing_)
        return -1;
    const int result = loss_->loadState(tokens);
    if (result < 0)
        return result;
    return routing_->readState(tokens);
}

// Fails at the first negative result. A positive routing result is returned as 0.
int BasinGridCell::setStartState(int startFromState) {
    if (!loss_ || !routing_)
        return -1;
    int result = loss_->initialise(startFromState);
    if (result < 0)
        return result;
    result = routing_->setStartState(startFromState);
    return result < 0 ? result : 0;
}

// Both setters return -1 until createLoss has built a loss.
int BasinGridCell::setLossValue(int code, double value) {
    return loss_ ? loss_->setValue(code, value) : -1;
}

int BasinGridCell::setLossCellValue(int code, double value) {
    return loss_ ? loss_->setCellValue(code, value) : -1;
}

} // namespace tal

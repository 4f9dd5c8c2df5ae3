// Overflow of the dam crest: a broad weir C L H^1.5 over a level crest or over the horizontal
// strips of a crest profile, shortened by the opening of a dam breach.
#pragma once

#include "tal/routing/ReservoirOutlet.h"

#include <vector>

namespace tal {

class DamBreach;

// Holds what both crest kinds share: the overflow coefficient, the coefficient set passed to
// outlet code, and an optional breach that narrows the crest.
class DamTop : public ReservoirOutlet {
public:
    explicit DamTop(ReservoirHost *reservoir);

    int setOverflowCoefficient(const std::string &text);
    const ParameterValue &overflowCoefficient() const { return coefficient_; }
    // A non-null breach narrows the crest in outflow; clones start with null.
    void setDamBreach(DamBreach *breach) { breach_ = breach; }

    int kind() const override { return kOutletDamTop; }
    void setUnitSystem(int system) override;
    int validate() override;
    void copyFrom(const ReservoirOutlet &other) override;
    void write(std::ostream &out) override;
    void readKeywords(KeywordList &keywords) override;

protected:
    // The coefficient in metric units, which is what every outflow formula here uses.
    double coefficientMetric() const { return coefficient_.metricValue().value(); }

    ParameterValue coefficient_;
    // Filled in prepare; the level crest also puts its breach-shortened length here during
    // outflow.
    OutletCoefficientSet coefficientSet_;
    DamBreach *breach_ = nullptr;
};

class LevelDamTop : public DamTop {
public:
    explicit LevelDamTop(ReservoirHost *reservoir);
    std::unique_ptr<ReservoirOutlet> clone(ReservoirHost *reservoir) const override;

    int setTopLength(const std::string &text) { return set(length_, text); }
    int setTopElevation(const std::string &text) { return set(elevation_, text); }

    int kind() const override { return kOutletLevelDamTop; }
    void setUnitSystem(int system) override;
    int validate() override;
    int prepare(int useSavedState) override;
    double outflow(double elevation, double otherOutflow, RatingTable *tailwater) override;
    void copyFrom(const ReservoirOutlet &other) override;
    void write(std::ostream &out) override;
    void readKeywords(KeywordList &keywords) override;
    double outflowAt(double tailwater) override;
    // Crest elevation in metres; the head in outflow is measured from it.
    double controlElevation() override { return elevation_.metricValue().value(); }

private:
    ParameterValue length_;
    ParameterValue elevation_;
};

class NonLevelDamTop : public DamTop {
public:
    explicit NonLevelDamTop(ReservoirHost *reservoir);
    std::unique_ptr<ReservoirOutlet> clone(ReservoirHost *reservoir) const override;

    void setTopCrossSection(const std::string &name);
    const std::string &topCrossSection() const { return crossSection_; }
    // Builds the levels from the project's distance-elevation table; 0 or -1.
    int buildLevels();
    // Builds the levels from a crest profile of distances and elevations in metres.
    void buildLevels(const std::vector<double> &x, const std::vector<double> &y);
    // Sorted crest levels in metres, with the lowest one repeated at index 0.
    const std::vector<double> &levelElevations() const { return levelElevations_; }
    // Crest length at or below each level; the difference between neighbours is one strip's width.
    const std::vector<double> &levelLengths() const { return levelLengths_; }

    int kind() const override { return kOutletNonLevelDamTop; }
    void setUnitSystem(int system) override;
    int validate() override;
    int prepare(int useSavedState) override;
    double outflow(double elevation, double otherOutflow, RatingTable *tailwater) override;
    void copyFrom(const ReservoirOutlet &other) override;
    void write(std::ostream &out) override;
    void readKeywords(KeywordList &keywords) override;
    double outflowAt(double tailwater) override;
    double controlElevation() override;

private:
    // Adds up C·width·head^1.5 over the strips, multiplying each term by the submergence factor
    // when submerged is true.
    double stripSum(double elevation, double tailwater, bool submerged) const;

    std::string crossSection_;
    std::vector<double> levelLengths_;
    std::vector<double> levelElevations_;
};

} // namespace tal

// SearchMethod and its two kinds: the downhill simplex and the one-parameter-at-a-time
// parabolic search that lower a trial's objective function.
#pragma once

#include "tal/optimizer/OptimizerKindName.h"

#include "tal/core/ParameterValue.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tal {

class ObjectiveFunction;

enum SearchKind {
    kSearchUnspecified = 0,
    kSearchNelderMead = 1,
    kSearchUnivariateGradient = 2,
};

// The program-wide name table of search methods, codes 1 and 2.
const std::vector<OptimizerKindName> &searchMethodNames();

class SearchMethod {
public:
    SearchMethod() = default;
    virtual ~SearchMethod() = default;

    virtual int kind() const { return kSearchUnspecified; }
    // 0 success (the values hold the result), -1 failure; the base does no search.
    virtual int search(OptimizerValue *values, int count, ObjectiveFunction &objective) {
        return -1;
    }
    static std::string kindName(int kind);
    std::string kindName() const { return kindName(kind()); }

    double tolerance() const { return tolerance_; }
    void setTolerance(double tolerance) { tolerance_ = tolerance; }
    double bestValue() const { return bestValue_; }
    void setBestValue(double value) { bestValue_ = value; }

protected:
    double tolerance_ = 0.01;
    double bestValue_ = 1e20;
};

class NelderMead : public SearchMethod {
public:
    NelderMead() { tolerance_ = 0.001; }
    int kind() const override { return kSearchNelderMead; }
    int search(OptimizerValue *values, int count, ObjectiveFunction &objective) override;
    // Iterations of the last search and whether it stopped on its limit.
    int iterations() const { return iterations_; }
    bool hitLimit() const { return hitLimit_; }

    // Offsets of the start simplex: p to a vertex's own parameter, q to the others.
    static void startOffsets(int count, double &p, double &q);

private:
    int iterations_ = 0;
    bool hitLimit_ = false;
};

class UnivariateGradient : public SearchMethod {
public:
    int kind() const override { return kSearchUnivariateGradient; }
    int search(OptimizerValue *values, int count, ObjectiveFunction &objective) override;
};

// A new method of the kind; null for any kind but 1 and 2.
std::unique_ptr<SearchMethod> makeSearchMethod(int kind);

} // namespace tal

// BrentsMethod: finds where a function of one variable takes a given value.
#pragma once

// The function to solve.

namespace tal {
class RootFunction {
public:
    virtual ~RootFunction() = default;
    virtual double value(double x) = 0;
};

class BrentsMethod {
public:
    BrentsMethod() = default;
    ~BrentsMethod() = default;

    // x with value(x) = target, searched from [lower, upper] widened as needed; -1e38 (and an
    // error posted) when no sign change can be found.
    double solve(RootFunction &function, double target, double lower, double upper,
                 double tolerance);
    // Widens the ends until value - target changes sign between them: 1, or 0 after 50 tries.
    int bracket(RootFunction &function, double target, double &x1, double &x2, double &f1,
                double &f2);
};

} // namespace tal

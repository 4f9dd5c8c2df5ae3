// Every command of the TalScript module with arguments of the wrong number or type (Python's
// own error), and without a project (the command's own message); each failure stops the script
// at its line.
#include "ScriptTestSupport.h"

#include <functional>

namespace {

// Adds nothing to ScriptTest; the tests below take runScript, lineFailure and sink_ from it
// through this fixture.
class ScriptCommandArgumentsTest : public ScriptTest {};

// One script line that must fail, and a piece of text that some message posted by that failure
// must contain.
struct Case {
    const char *line;
    const char *message; // a message of the list that the failure must have posted
};

void expectEachFails(ScriptCommandArgumentsTest &test, const Case *begin, const Case *end,
                     std::function<int(const std::string &)> run,
                     std::function<std::string(int, const std::string &)> lineFailure) {
    for (const Case *c = begin; c != end; ++c) {
        SCOPED_TRACE(c->line);
        // Clearing first means a match, and back(), can only come from this case's run.
        tal::clearMessages();
        // The second line would end the program with status 9 if the first did not stop it.
        EXPECT_EQ(run(std::string(c->line) + "\nTALExit(9)\n"), -1);
        // The check is a substring search over every message, not only the last. So "TypeError"
        // matches Python's full error text wherever in the list that text was posted.
        bool found = false;
        for (const std::string &m : tal::messageList())
            found = found || m.find(c->message) != std::string::npos;
        // On failure, prints the whole message list, built by a lambda that is called at once.
        EXPECT_TRUE(found) << "messages:\n"
                           << [] {
                                  std::string all;
                                  for (const std::string &m : tal::messageList())
                                      all += m + "\n";
                                  return all;
                              }();
        // Stops this case before back() is read from an empty list.
        ASSERT_FALSE(tal::messageList().empty());
        EXPECT_EQ(tal::messageList().back(), lineFailure(1, std::string(c->line) + "\n"));
    }
}

// For each command, too few arguments, too many, or one of the wrong type. '1' as a trial number
// and '3' or 2.5 for TALExit are refused as well, so these commands take no text or float in place
// of an integer.
TEST_F(ScriptCommandArgumentsTest, WrongArgumentsFailWithPythonsError) {
    const Case cases[] = {
        {"Compute()", "TypeError"},
        {"Compute(1)", "TypeError"},
        {"Compute('Run 1', 'x')", "TypeError"},
        {"DeleteBasinModel()", "TypeError"},
        {"OpenBasinModel(None)", "TypeError"},
        {"OpenControlModel(2.5)", "TypeError"},
        {"OpenMetModel('a', 'b')", "TypeError"},
        {"OpenProject()", "TypeError"},
        {"OpenProject(1)", "TypeError"},
        {"OpenProject('a', 'b', 'c')", "TypeError"},
        {"Optimize(1)", "TypeError"},
        {"Optimize('Run', 'Outlet', 'one')", "TypeError"},
        {"SaveBasinModelAs()", "TypeError"},
        {"SelectOptimizationTrial('Run', 'Outlet')", "TypeError"},
        {"SelectOptimizationTrial('Run', 'Outlet', '1')", "TypeError"},
        {"SetBaseflowMethod('Sub')", "TypeError"},
        {"SetBasinUnitSystem(1)", "TypeError"},
        {"SetBlendMethod('Sub')", "TypeError"},
        {"SetBlendMethod('Sub', 'step', '1', '2')", "TypeError"},
        {"SetBaseflowValue('Sub', 'RecessionFactor')", "TypeError"},
        {"SetLossRateValue('Sub', 'InitialLoss', 1.0)", "TypeError"},
        {"SetObjectiveFunctionTime('Start', '01Jan2000')", "TypeError"},
        {"SetParameterLock('Sub', 'Initial Loss')", "TypeError"},
        {"SetPercentMissingAllowed('ten')", "TypeError"},
        {"SetSubbasinValue('Sub', 'LOSS_INITIAL', 1)", "TypeError"},
        {"UseOptimizerTrialResults('Run', 'Outlet', 1.5)", "TypeError"},
        {"TALExit()", "TypeError"},
        {"TALExit('3')", "TypeError"},
        {"TALExit(2.5)", "TypeError"},
    };
    // The lambdas capture this and forward to the fixture's own runScript and lineFailure.
    expectEachFails(
        *this, std::begin(cases), std::end(cases),
        [this](const std::string &text) { return runScript(text); },
        [this](int line, const std::string &text) { return lineFailure(line, text); });
}

// No project is opened, so each command fails with its own message. Because matching is by
// substring, "No Project Specified" would also match the "!!" variants, and those rows check the
// longer text. SetObjectiveFunctionTime and SetPercentMissingAllowed report the missing trial
// instead of the missing project.
TEST_F(ScriptCommandArgumentsTest, WithoutProjectEveryCommandButOpenProjectFails) {
    const Case cases[] = {
        {"Compute('Run 1')", "ERROR:  No Project Specified"},
        {"CreateRun('Run 1')",
         "ERROR:  Need to open Basin, Control, and Met models to create a run"},
        // The models are checked before the arguments are read.
        {"CreateRun()", "ERROR:  Need to open Basin, Control, and Met models to create a run"},
        {"DeleteBasinModel('Basin 1')", "ERROR:  No Project Specified"},
        {"OpenBasinModel('Basin 1')", "ERROR:  Basin Model Basin 1 could not be opened"},
        {"OpenControlModel('Control 1')",
         "ERROR:  Control Specification Control 1 could not be opened"},
        {"OpenMetModel('Met 1')", "ERROR:  Meteorologic Model Met 1 could not be opened"},
        {"OpenProject('Nowhere')", "ERROR:  Project Nowhere could not be opened"},
        {"Optimize()", "ERROR:  No Project Specified"},
        {"SaveBasinModelAs('Copy')", "ERROR:  No Project Specified"},
        {"SelectOptimizationTrial('Run 1', 'Outlet', 1)", "ERROR:  No Project Specified"},
        {"SetBaseflowMethod('Sub', 'recession')", "ERROR:  No Project Specified"},
        {"SetBasinUnitSystem('SI')", "ERROR:  No Project Specified"},
        {"SetBlendMethod('Sub', 'step')", "ERROR:  No Project Specified"},
        {"SetBaseflowValue('Sub', 'RecessionFactor', '0.5')", "ERROR:  No Project Specified!!"},
        {"SetLossRateValue('Sub', 'InitialLoss', '0.5')", "ERROR:  No Project Specified!!"},
        {"SetObjectiveFunctionTime('Start', '01Jan2000', '00:00')",
         "ERROR:  Optimization trial has not been selected"},
        {"SetParameterLock('Sub', 'Initial Loss', 'yes')", "ERROR:  No Project Specified"},
        {"SetPercentMissingAllowed(10)", "ERROR:  Optimization trial has not been selected"},
        {"SetSubbasinValue('Sub', 'LOSS_INITIAL', '0.5')", "ERROR:  No Project Specified!!"},
        {"UseOptimizerTrialResults('Run 1', 'Outlet', 1)", "ERROR:  No Project Specified"},
    };
    expectEachFails(
        *this, std::begin(cases), std::end(cases),
        [this](const std::string &text) { return runScript(text); },
        [this](int line, const std::string &text) { return lineFailure(line, text); });
    // The project list says why it could not open the project.
    bool noticed = false;
    // Nothing clears sink_ between cases, so this notice can come from the OpenProject('Nowhere')
    // case. Unlike the messages, the notice's text must match exactly.
    for (const auto &notice : sink_->notices())
        noticed = noticed || notice.text == "Project not found on project list: Nowhere";
    EXPECT_TRUE(noticed);
}

} // namespace

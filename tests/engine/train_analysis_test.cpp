// The lines of the training analysis file: a line whose values fit their
// fields keeps its layout; a value that fills its field or runs over it is
// set off from the one before by a blank.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine/train.h"

namespace {

// The stream as @Train sets up its analysis file.
std::string lineText(const TrainAnalysisLine& line)
{
    std::ostringstream out;
    out.fill(' ');
    out.precision(10);
    WriteTrainAnalysisLine(out, line);
    return out.str();
}

TrainAnalysisLine fitting()
{
    TrainAnalysisLine line;
    line.trainingCount = 1;
    line.aveTrainAct = 0.1666666716f;
    line.aveWij = 0.8000000119f;
    line.aveWij0 = 0.4001249969f;
    line.fracZeroWij = 0.5f;
    line.weightSum = 1.600000024f;
    line.zeroSum = 0.0625f;
    line.zeroCount = 2;
    line.interneuronWeightSum = 2.0;
    line.interneuronZeroCount = 2;
    return line;
}

TEST(TrainAnalysisLine, ValuesThatFitKeepTheFixedLayout)
{
    EXPECT_EQ(lineText(fitting()),
              "     1    0.1666666716  0.8000000119  0.4001249969  0.5000000000         1.600000024"
              " 0.06250000000         2         2.000000000                   2\n");
}

TEST(TrainAnalysisLine, AFieldThatFillsItsWidthIsSetOffByABlank)
{
    const struct {
        const char* field;
        void (*set)(TrainAnalysisLine&);
        const char* expected;
    } cases[] = {
        // 15 characters in a field of 14, after AveWij0.
        {"FracZeroWij", [](TrainAnalysisLine& l) { l.fracZeroWij = 3.999999899e-05f; },
         "     1    0.1666666716  0.8000000119  0.4001249969 3.999999899e-05         1.600000024"
         " 0.06250000000         2         2.000000000                   2\n"},
        // 16 characters, exactly the width of 16, after the trial number.
        {"AveTrainAct", [](TrainAnalysisLine& l) { l.aveTrainAct = -1.234567890e-05f; },
         "     1 -1.234567935e-05  0.8000000119  0.4001249969  0.5000000000         1.600000024"
         " 0.06250000000         2         2.000000000                   2\n"},
        // The zero sum of 15 characters, after SumWij.
        {"SumOf0s", [](TrainAnalysisLine& l) { l.zeroSum = 0.0005000000237f; },
         "     1    0.1666666716  0.8000000119  0.4001249969  0.5000000000         1.600000024"
         " 0.0005000000237         2         2.000000000                   2\n"},
        // An integer of 10 digits in its field of 10.
        {"Num0s", [](TrainAnalysisLine& l) { l.zeroCount = 1234567890; },
         "     1    0.1666666716  0.8000000119  0.4001249969  0.5000000000         1.600000024"
         " 0.06250000000 1234567890         2.000000000                   2\n"},
    };
    for (const auto& c : cases) {
        TrainAnalysisLine line = fitting();
        c.set(line);
        EXPECT_EQ(lineText(line), c.expected) << c.field;
    }
}

}  // namespace

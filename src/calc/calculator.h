// The ^Calc calculator: expression evaluation over script arguments, its own
// random generator, and the gamma function used by the model.
#pragma once

#include <string>
#include <vector>

#include "random/noise.h"
#include "core/arg_token.h"
#include "store/system_var.h"

// One token of an expression in a doubly linked list. Destroying a node
// destroys every node after it (iteratively); unlink a node (set next to
// null) before destroying it on its own.
struct CalcNode {
    CalcNode* prev = nullptr;
    CalcNode* next = nullptr;
    std::string text;

    explicit CalcNode(std::string t) : text(std::move(t)) {}
    CalcNode(const CalcNode&) = delete;
    CalcNode& operator=(const CalcNode&) = delete;
    ~CalcNode();
};

class Calc {
public:
    // The calculator's generator; it seeds itself from `seed` on first use
    // while isNoiseInit is false.
    static Noise& UserNoise;
    static bool& isNoiseInit;

    // Evaluates from start; on return cursor is the node after the last
    // token used.
    static double Calculate(const CalcNode* start, CalcNode*& cursor);
    // The arguments of the function call at fn (whose successor is "[").
    static void getCalcArgs(const CalcNode* fn, CalcNode*& cursor, double& a, double& b);
    static void getCalcArgs(const CalcNode* fn, CalcNode*& cursor, double& a, double& b, double& c);
};

// ^Calc( expression ): the value of the expression as text, 20 significant digits.
std::string CalcCaret(ArgTokenList& args);

// Appends the tokens of the arguments and a closing "]" after tail; tail
// moves to the last node. Unbalanced brackets are refused.
void BuildCalcNodeList(CalcNode*& tail, const ArgTokenList& args);

// The calculator's error report: "Error in Calc: " + message, the script
// position, exit status 1.
[[noreturn]] void CalcErr(const std::string& message);

// Refusals of a sign or "~" directly before "]" or an operator.
void errChkPlus(const std::string& next);
void errChkNot(const std::string& next);
void errChkMinus(const std::string& next);
// Refuses a unary minus before a non-number after an operator that binds
// only one primary ("2 ^ - x").
void errChkMinusUnary(const std::string& prev, const std::string& next);

// Unlinks and destroys next; next becomes current's new successor.
void removeNextNode(CalcNode*& current, CalcNode*& next);
// Unlinks and destroys current; current becomes next, next its successor.
void removeCurNode(CalcNode*& current, CalcNode*& next);

// True for "", a run of digits, or a sign followed by at least one digit
// and only digits.
bool isinteger(const std::string& text);

// The largest or smallest element; an empty list is refused.
double max(const std::vector<float>& values);
double min(const std::vector<float>& values);

// Population variance of all elements of ragged rows.
double matrixVar(const Matrix& rows);
// k-th central moment of all elements about m.
double matrixMoment(const Matrix& rows, float m, int k);

// The gamma function (W. J. Cody's rational and Stirling approximations).
double myGamma(double x);
// The gamma density of shape a and scale b; 0 for x below 1e-8.
double gampdf(double x, double a, double b);

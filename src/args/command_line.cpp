// Argument objects, counted-list reading, and the per-command argument table
// with its processing and help page.
#include "args/command_line.h"

#include <cstddef>
#include <iostream>
#include <sstream>
#include <type_traits>
#include <utility>

#include "core/error_report.h"
#include "core/output.h"
#include "args/convert.h"

namespace {

// Turns a command's token list into typed values. CommandLine holds pointers to argument objects,
// and Process asks each in turn to find its flag, convert what follows and mark the tokens it
// used; any token still unmarked at the end is an error. These marks are the state that all
// arguments share, so the order in which they run decides who gets a disputed token. Arguments
// report failure by returning false, lists also by a text, and CommandLine turns that into a
// message, the help page and the end of the process.
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

// Index of the first unconsumed token whose text is text, or args.size().
std::size_t findUnconsumed(const ArgTokenList& args, const std::string& text)
{
    // The comparison is exact, so "-n" does not match "-name". Consumed tokens are skipped, which
    // keeps a flag text already taken as another argument's value from being read as a flag.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (!args[i].second && args[i].first == text) return i;
    }
    return args.size();
}

// text right-aligned in a field of width blanks.
std::string padLeft(const std::string& text, std::size_t width)
{
    // Longer text is returned whole, never cut. The test also keeps the unsigned subtraction below
    // from wrapping around.
    if (text.size() >= width) return text;
    return std::string(width - text.size(), ' ') + text;
}

// Default text of a help line, written through a fresh stream at precision
// 20; list items follow each other without a separator.
template <class T>
std::string defaultText(const T& v)
{
    // Twenty digits expose the binary value of a double: 0.5 stays 0.5, but 0.1 appears as
    // 0.10000000000000000555.
    std::ostringstream s;
    s.precision(20);
    if constexpr (IsVector<T>::value) {
        for (const auto& item : v) s << item;
    } else {
        s << v;
    }
    return s.str();
}

}  // namespace

// ---------------------------------------------------------------- TArg<T>

template <class T>
TArg<T>::TArg(std::string flag, std::string description)
    : value{}, flag(std::move(flag)), description(std::move(description)), defaultValue{}, hasDefault(false)
{
}

// value is declared before defaultValue and so is initialised first, copying the parameter before
// it is moved away. Swapping the two members in the class would fill value from a moved-from
// object.
template <class T>
TArg<T>::TArg(std::string flag, std::string description, T defaultValue)
    : value(defaultValue),
      flag(std::move(flag)),
      description(std::move(description)),
      defaultValue(std::move(defaultValue)),
      hasDefault(true)
{
}

template <class T>
TArg<T>::~TArg() = default;

template <class T>
void TArg<T>::printHelp(std::ostream& os) const
{
    // A required argument also has a defaultValue, the zero or empty one, so hasDefault must
    // decide what is shown.
    const std::string def = hasDefault ? defaultText(defaultValue) : std::string("{required}");
    os << padLeft(flag, 10) << " : " << padLeft(def, 10) << " : " << description << std::endl;
}

template <class T>
void TArg<T>::setValue(const T& v)
{
    value = v;
}

template <class T>
bool TArg<T>::setValue(ArgTokenList& args)
{
    const std::size_t at = findUnconsumed(args, flag);
    // The choice is made at compile time, so from_string is never instantiated for a vector type.
    if constexpr (IsVector<T>::value) {
        // The bare list kind: consume the flag and the token after it.
        if (at < args.size()) {
            args[at].second = true;
            if (at + 1 < args.size()) args[at + 1].second = true;
        }
        value.clear();
        return true;
    } else {
        // Only the first unconsumed flag token is tried. If the token after it is missing or
        // already consumed, nothing is marked, and an optional argument takes its default while
        // the flag stays behind for the leftover check in Process.
        if (at < args.size() && at + 1 < args.size() && !args[at + 1].second) {
            args[at].second = true;
            args[at + 1].second = true;
            value = from_string<T>(args[at + 1].first);
            return true;
        }
        if (!hasDefault) return false;
        // Argument objects may be static and outlive a call, so the default is put back here;
        // otherwise the value of the previous call would remain.
        value = defaultValue;
        return true;
    }
}

// The member definitions are visible only in this source file, and the header declares these
// instances extern. A new T needs a line in both places, or its users will not link.
template class TArg<int>;
template class TArg<double>;
template class TArg<std::string>;
template class TArg<bool>;
template class TArg<std::vector<int>>;
template class TArg<std::vector<double>>;
template class TArg<std::vector<std::string>>;

// ---------------------------------------------------------------- FlagArg

FlagArg::FlagArg(std::string onFlag, std::string offFlag, std::string description, bool defaultValue)
    : TArg<bool>(onFlag, std::move(description), defaultValue), onFlag(onFlag), offFlag(std::move(offFlag))
{
}

void FlagArg::printHelp(std::ostream& os) const
{
    // The default is shown as the switch that stands for it: "-pad"/"-nopad" with default false
    // prints "-nopad". The constructor always supplies a default, so "{required}" appears only if
    // hasDefault is cleared later.
    const std::string def = !hasDefault ? std::string("{required}") : (defaultValue ? onFlag : offFlag);
    os << padLeft(onFlag, 10) << " : " << padLeft(def, 10) << " : {" << onFlag << "|" << offFlag << "} "
       << description << "\n";
}

bool FlagArg::setValue(ArgTokenList& args)
{
    const std::size_t on = findUnconsumed(args, onFlag);
    const std::size_t off = findUnconsumed(args, offFlag);
    const bool hasOn = on < args.size();
    const bool hasOff = off < args.size();
    // hasOn equals hasOff when both switches are given or neither is; without a default, either
    // case is refused.
    if (hasOn == hasOff && !hasDefault) return false;
    // The off switch is handled first so that the on switch, when also present, overwrites its
    // result. Both get marked, so neither is reported as unrecognised.
    if (hasOff) {
        args[off].second = true;
        value = false;
    }
    if (hasOn) {
        args[on].second = true;
        value = true;
    }
    if (!hasOn && !hasOff) value = defaultValue;
    return true;
}

// ---------------------------------------------------------------- lists

template <class T>
void printListHelp(std::ostream& os, const std::string& flag, const std::string& description, bool showDefault,
                   const std::vector<T>& defaults)
{
    std::string first;
    if (!showDefault) {
        first = "{required}";
    } else if (defaults.empty()) {
        first = "{0 items}";
    } else {
        first = defaultText(defaults.front());
    }
    // Seven columns plus " # " make ten, which lines the colons up with the help lines of single
    // values.
    os << padLeft(flag, 7) << " # " << " : " << padLeft(first, 10) << " : ";
    if (showDefault) {
        for (std::size_t i = 1; i < defaults.size(); ++i) {
            // Further items are written in the stream's own number format.
            std::ostringstream item;
            // Only the first item goes through defaultText. With the stream's usual precision of
            // 6, defaults 0.1 and 0.2 print as 0.10000000000000000555 and then 0.2.
            item.flags(os.flags());
            item.precision(os.precision());
            item << defaults[i];
            os << "\n" << padLeft(" ", 10) << " : " << padLeft(item.str(), 10) << " : ";
        }
    }
    // The description follows the last default item, not the first.
    os << description << "\n";
}

// Traced for "-n 3 1 2 3": the flag is at 0, the count at 1 and the items at 2 to 4, and all five
// tokens end up consumed. A count of 0 is valid and gives an empty list.
template <class T>
std::string setListValue(ArgTokenList& args, const std::string& flag, std::vector<T>& value, bool showDefault,
                         std::vector<T> defaults)
{
    const std::size_t at = findUnconsumed(args, flag);
    if (at >= args.size() || at + 1 >= args.size()) {
        if (!showDefault) return "Unable to find required flag " + flag;
        // A lone flag at the end is consumed, so Process accepts it; a single-value argument
        // leaves such a flag unconsumed.
        if (at < args.size()) args[at].second = true;
        value = std::move(defaults);
        return std::string();
    }

    const int count = from_string<int>(args[at + 1].first);
    // Checked before anything is marked and before the cast to size_t, which would turn a negative
    // count into a huge one.
    if (count < 0) return "Bad number of arguments following " + flag;

    args[at].second = true;
    args[at + 1].second = true;
    // Items are appended one by one, so a huge count with few tokens after it
    // costs nothing before it fails.
    value.clear();
    const std::size_t firstItem = at + 2;
    const std::size_t wanted = static_cast<std::size_t>(count);
    for (std::size_t k = 0; k < wanted; ++k) {
        const std::size_t idx = firstItem + k;
        // Items must follow the count without a gap. "-n 3 1 2" has four tokens and fails when the
        // third item would be at index 4. After a failure, value keeps the items read so far and
        // their tokens stay consumed.
        if (idx >= args.size() || args[idx].second) {
            return "Unable to find " + std::to_string(count) + " arguments after " + flag;
        }
        args[idx].second = true;
        value.push_back(from_string<T>(args[idx].first));
    }
    return std::string();
}

// As with TArg, these instances must match the extern declarations in the header; the list classes
// below use one pair for each item type.
template void printListHelp<int>(std::ostream&, const std::string&, const std::string&, bool,
                                 const std::vector<int>&);
template void printListHelp<double>(std::ostream&, const std::string&, const std::string&, bool,
                                    const std::vector<double>&);
template void printListHelp<std::string>(std::ostream&, const std::string&, const std::string&, bool,
                                         const std::vector<std::string>&);
template std::string setListValue<int>(ArgTokenList&, const std::string&, std::vector<int>&, bool,
                                       std::vector<int>);
template std::string setListValue<double>(ArgTokenList&, const std::string&, std::vector<double>&, bool,
                                          std::vector<double>);
template std::string setListValue<std::string>(ArgTokenList&, const std::string&, std::vector<std::string>&,
                                               bool, std::vector<std::string>);

// The base constructor without a default leaves hasDefault false, which makes the flag required in
// both setValue and printHelp.
IntArgList::IntArgList(std::string flag, std::string description)
    : TArg<std::vector<int>>(std::move(flag), std::move(description))
{
}

void IntArgList::printHelp(std::ostream& os) const
{
    printListHelp<int>(os, flag, description, hasDefault, defaultValue);
}

bool IntArgList::setValue(ArgTokenList& args)
{
    // defaultValue is passed by value, so setListValue can move from its copy without emptying the
    // stored default. The assignment also clears the text of an earlier failure.
    errorText = setListValue<int>(args, flag, value, hasDefault, defaultValue);
    return errorText.empty();
}

DblArgList::DblArgList(std::string flag, std::string description)
    : TArg<std::vector<double>>(std::move(flag), std::move(description))
{
}

void DblArgList::printHelp(std::ostream& os) const
{
    printListHelp<double>(os, flag, description, hasDefault, defaultValue);
}

bool DblArgList::setValue(ArgTokenList& args)
{
    errorText = setListValue<double>(args, flag, value, hasDefault, defaultValue);
    return errorText.empty();
}

// optional is kept apart from the base's hasDefault, which stays false here. Code that asks
// whether this list may be omitted must therefore look at optional.
StrArgList::StrArgList(std::string flag, std::string description, bool optional)
    : TArg<std::vector<std::string>>(std::move(flag), std::move(description)), optional(optional)
{
}

void StrArgList::printHelp(std::ostream& os) const
{
    // defaultValue starts empty, so an optional list shows "{0 items}".
    printListHelp<std::string>(os, flag, description, optional, defaultValue);
}

bool StrArgList::setValue(ArgTokenList& args)
{
    errorText = setListValue<std::string>(args, flag, value, optional, defaultValue);
    return errorText.empty();
}

// ---------------------------------------------------------------- CommandLine

CommandLine::CommandLine(std::string name) : name(std::move(name)) {}

// Adds no line end after the message; each caller supplies its own, which sets the gap before the
// help page.
void CommandLine::fail(const std::string& message, std::ostream& errorStream) const
{
    errorStream << "Error in " << name << " : " << message;
    DisplayHelp(errorStream);
    Output::Exit(1);
}

void CommandLine::Process(ArgTokenList& args, std::ostream& errorStream, std::ostream& echoStream, bool echo) const
{
    // Looked for before any argument takes tokens, so "-name -help" shows the help page instead of
    // storing "-help" as the name, and missing required flags do not get in the way.
    if (findUnconsumed(args, "-help") < args.size()) {
        DisplayHelp(errorStream);
        Output::Exit(0);
    }

    // The order of these loops matters. With an int "-len" and a string "-name", the tokens "-name
    // -len 3" first give 3 to -len; -name then finds the next token consumed and falls back to its
    // default or fails.
    for (TArg<int>* a : intArgs) {
        if (!a->setValue(args)) fail("Unable to find required flag " + a->flag + "\n\n", errorStream);
    }
    for (TArg<double>* a : doubleArgs) {
        if (!a->setValue(args)) fail("Unable to find required flag " + a->flag + "\n\n", errorStream);
    }
    for (TArg<std::string>* a : stringArgs) {
        if (!a->setValue(args)) fail("Unable to find required flag " + a->flag + "\n\n", errorStream);
    }
    // Switches run after the single values, so in "-name -pad" a string argument takes "-pad" as
    // its value and the switch is not seen.
    for (FlagArg* a : flagArgs) {
        if (!a->setValue(args)) fail("Unable to process flag " + a->onFlag + "\n", errorStream);
    }
    for (IntArgList* a : intListArgs) {
        if (!a->setValue(args)) fail(a->errorText + "\n", errorStream);
    }
    for (DblArgList* a : doubleListArgs) {
        if (!a->setValue(args)) fail(a->errorText + "\n", errorStream);
    }
    // Word lists come last, so tokens claimed by other flags cannot become items: in "-seq 2 A
    // -pad" a registered "-pad" switch is already consumed and the list fails for want of a second
    // item.
    for (StrArgList* a : stringListArgs) {
        if (!a->setValue(args)) fail(a->errorText + "\n", errorStream);
    }

    // Catches unknown flags, stray words and repeats. In "-len 3 -len 4" the first pair is used,
    // and the second "-len" is reported as not recognized.
    for (const ArgToken& token : args) {
        if (!token.second) fail("flag " + token.first + " not recognized.\n", errorStream);
    }

    if (echo) {
        echoStream << "\n" << name << " ";
        for (const TArg<int>* a : intArgs) echoStream << a->flag << " " << a->value << " ";
        for (const TArg<double>* a : doubleArgs) echoStream << a->flag << " " << a->value << " ";
        for (const TArg<std::string>* a : stringArgs) echoStream << a->flag << " " << a->value << " ";
        for (const FlagArg* a : flagArgs) echoStream << a->onFlag << " ";
        // Generic because the three list classes have different item types. The size goes before
        // the items, the same form that setListValue reads.
        auto echoList = [&echoStream](const auto* a) {
            echoStream << a->flag << " " << a->value.size() << " ";
            for (const auto& item : a->value) echoStream << item << " ";
        };
        for (const IntArgList* a : intListArgs) echoList(a);
        for (const DblArgList* a : doubleListArgs) echoList(a);
        for (const StrArgList* a : stringListArgs) echoList(a);
        echoStream << "\n\n";
    }
}

// Output::StdErr must point to a stream before a command processes its arguments. std::cerr only
// fills the echo parameter, which is unused when echo is false.
void CommandLine::Process(ArgTokenList& args) const { Process(args, *Output::StdErr, std::cerr, false); }

// Arguments are grouped by kind in the same order as in Process, and within a kind they keep the
// order of the adder calls. The order of calls to different adders does not show.
void CommandLine::DisplayHelp(std::ostream& os) const
{
    os << name << " -help\n\n" << description << "\n";
    for (const TArg<int>* a : intArgs) a->printHelp(os);
    for (const TArg<double>* a : doubleArgs) a->printHelp(os);
    for (const TArg<std::string>* a : stringArgs) a->printHelp(os);
    for (const FlagArg* a : flagArgs) a->printHelp(os);
    for (const IntArgList* a : intListArgs) a->printHelp(os);
    for (const DblArgList* a : doubleListArgs) a->printHelp(os);
    for (const StrArgList* a : stringListArgs) a->printHelp(os);
    os << std::endl;
}

void ErrorExit(const std::string& message, const CommandLine& help)
{
    // Falls back to std::cerr while no error stream is set, so an early failure can still be
    // reported.
    std::ostream& err = Output::StdErr ? *Output::StdErr : std::cerr;
    // Unlike fail, this does not add the command's name; callers put it into the message.
    err << ErrorText(message);
    help.DisplayHelp(err);
    err.flush();
    Output::Exit(1);
}

// The empty test must come first because args[0] needs an element. Only the first token counts
// here, and whether it is consumed is not considered, while CommandLine::Process accepts "-help"
// at any position.
bool FirstIsHelp(const ArgTokenList& args) { return !args.empty() && args[0].first == "-help"; }

void ExitWithHelp(std::string_view text, int lineEnds)
{
    std::ostream& err = *Output::StdErr;
    err << text;
    // A lineEnds of 0 or less writes none. Each std::endl also flushes the stream.
    for (int i = 0; i < lineEnds; ++i) err << std::endl;
    // Help requested this way ends with status 1, whereas "-help" handled by CommandLine::Process
    // ends with 0.
    Output::Exit(1);
}

// The solution checker: decides whether a program (with its firmware) solves a
// training task in a kind. It runs the program as the runner does, supplies
// the input the conventions define for the task's groups at several moments,
// and compares the indicators and the display RAM with the task.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mainwindow/Simulator.h"
#include "training/TaskConventions.h"

namespace ravx::training {

// The display RAM byte of a character in a form of "Данные в ОЗУ индикации:"
// on one row: the seven-segment code, the lab's КОИ-8 code, the key code, or
// for "16сс" the digit's value (other characters: their key code).
std::optional<uint8_t> FormCode(uint8_t ram, std::string_view character);
// Loads the program to check into a fresh simulator: its rows, interrupt
// routine address, port, firmware tables and data RAM. The checker then sets
// the generators and resets the machine.
using ProgramLoader = std::function<void(Simulator&)>;

// A loader that copies a machine as it stands: the program rows, the interrupt
// routine address, the port and settings, the generator tables and the data
// RAM. The machine itself is not touched; it must outlive the check.
ProgramLoader CopyOfMachine(const Simulator& from);
// The generator settings a machine has now.
GeneratorSetup CurrentSetup(const Simulator& sim);

// ---- the runs until the program comes to rest ----------------------------
// A check runs the program until it comes to rest after the start and after
// input: its whole state comes back with the display RAM unchanged on the
// way (Brent's cycle search over the state after each step). The checker
// runs the steps in batches; the tests put a search step by step beside it.

enum class RestKind { Reached, Stable, Moving, Failed };

// What one run to rest found. Steps count from 1 at the run's first step.
struct RestFound {
    RestKind rest = RestKind::Moving;
    uint64_t steps = 0;
    uint64_t lastChange = 0;  // the last step that left the display RAM changed, 0 for none
    uint64_t interrupts = 0;  // entries through the INT line
    std::string problem;      // why the run failed
    bool operator==(const RestFound&) const = default;
};

// Inputs given during a run: after the step of that number.
using TimedInputs = std::vector<std::pair<uint64_t, const ScriptInput*>>;

// What a run to rest reaches of the check it belongs to.
class RestCheck {
public:
    virtual Simulator& Machine() = 0;
    // The code of the first error window of the check, 0 for none.
    virtual uint8_t FirstError() const = 0;
    // Why the check ends at an interrupt entry in `step` of this run; empty
    // when it goes on.
    virtual std::string InterruptProblem(uint64_t step) const = 0;
    virtual std::string ErrorProblem(uint8_t code, uint64_t step) const = 0;
    virtual void Give(const ScriptInput& in) = 0;

protected:
    ~RestCheck() = default;
};

using RestSearch = std::function<RestFound(RestCheck&, const TimedInputs&)>;

// For the tests: a search that replaces the checker's own, and a call with
// what every run to rest found.
struct CheckHooks {
    RestSearch search;
    std::function<void(const RestFound&)> found;
};

// Checks a program against a task. With `fixedSetup` only those settings are
// tried (the student's own); without, every setup the conventions allow, and
// the verdict names the one that solved it (or the closest failure).
CheckVerdict CheckSolution(const ProgramLoader& load, const TaskTerms& task,
                           std::optional<GeneratorSetup> fixedSetup = std::nullopt, const CheckHooks& hooks = {});

}  // namespace ravx::training

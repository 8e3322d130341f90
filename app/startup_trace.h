// Where the start goes: with QUILLORY_STARTUP_TRACE set in the environment, each step of
// the program's start prints one line to standard error,
//     quillory-startup <ms since main began> <resident kB of this process> <step>
// for the start-up benchmark and for anyone who wonders why a start is slow. Set to
// "nowait", the start-up sequence also runs at once instead of after the window's fixed
// wait, to measure what the start costs without it. Without the variable a mark costs one
// test of a flag.
#pragma once

class QWebEngineView;

namespace startup_trace {

bool On();
// The start-up sequence runs at once (QUILLORY_STARTUP_TRACE=nowait).
bool WithoutWait();
// Prints the step's line when tracing.
void Mark(const char* step);
// When tracing: marks "first letter painted" once the pane has laid out and painted the
// first letter it loads (a load that finished and an animation frame after it).
void MarkFirstLetterPainted(QWebEngineView& pane);

} // namespace startup_trace

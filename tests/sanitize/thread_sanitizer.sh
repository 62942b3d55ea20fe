#!/usr/bin/env bash
# Builds the engine's and the window's tests with the thread sanitizer in a
# build directory of its own and runs the paths that use threads: products
# and conversions split over two threads (with the sizes lowered so that
# small numbers reach them), one state read on two threads, a run cancelled
# from another thread, the transform multiplication on two threads, the
# worker program's threads, and the window's runs off its GUI thread. Any report fails the run.
#
#   thread_sanitizer.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=${1:?source directory}
build_dir=${2:?build directory}

generator=()
[[ -f $build_dir/CMakeCache.txt ]] || generator=(-G Ninja)
CC=clang CXX=clang++ cmake -S "$source_dir" -B "$build_dir" "${generator[@]}" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_SANITIZE_THREAD=ON -DBUILD_TESTING=ON \
  -DVELMORA_BUILD_UI=ON -DVELMORA_BUILD_BENCH=OFF >/dev/null
cmake --build "$build_dir" -j2 --target velmora_engine_tests velmora_ui_long_run_test velmora_ui_extraction_test \
  velmora_worker_tests velmora-worker

export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$source_dir/tests/sanitize/thread_sanitizer.supp"
# The runs' resident memory against their plans is left to the other tiers:
# here it counts the sanitizer's shadow of every page too.
"$build_dir/tests/engine/velmora_engine_tests" \
  --gtest_filter='Seams.*:SharedState.*:*/RunControl.*Cancel*:MemoryPlan.*:FastMultiply.StopsWithRunCancelled:FastMultiply.MatchesGmpOnRandomProducts:FastMultiply.MatchesGmpThroughEveryBranch:FastMultiply.PiecesOfTheRecombinationMeetRight-MemoryPlan.RunsStayWithinTheirPeak'
# The worker program as the window drives it: its reader thread, a cancel
# reaching the run, the numbers worked out on a thread of their own. (Under
# an address-space limit the sanitizer's shadow cannot be had.)
"$build_dir/tests/worker/velmora_worker_tests" \
  --gtest_filter='Worker.*-Worker.EveryAddressSpaceLimitEndsInAReply:Worker.ExhaustedMemoryIsAFailedReply'
export QT_QPA_PLATFORM=offscreen
# This build keeps the window's long runs in its own process, off the GUI
# thread (ui/runs/run_task.cpp): the sanitizer cannot follow a worker's start.
"$build_dir/tests/ui/velmora_ui_long_run_test"
"$build_dir/tests/ui/velmora_ui_extraction_test"

#include "bounds/bound_ladder.h"

#include <chrono>
#include <utility>

namespace {

Bound bound_of(const std::unique_ptr<const PatternTables>& tables) {
  return tables ? Bound(tables->split) : std::nullopt;
}

}  // namespace

BoundLadder::BoundLadder(std::unique_ptr<const PatternTables> tables)
    : BoundLadder({BoundStep{bound_of(tables), false, 0, 0}}, TableRequest{}, std::move(tables)) {}

BoundLadder::BoundLadder(std::vector<BoundStep> steps, const TableRequest& request)
    : BoundLadder(std::move(steps), request, nullptr) {
  // A first step of tables (those kept) is had before the first solve.
  if (steps_[0].bound) {
    TableRequest first = request_;
    first.split = *steps_[0].bound;
    tables_[0] = obtain_pattern_tables(first);
  }
}

BoundLadder::BoundLadder(std::vector<BoundStep> steps, const TableRequest& request,
                         std::unique_ptr<const PatternTables> first)
    : steps_(std::move(steps)),
      request_(request),
      tables_(steps_.size()),
      reached_(new tbb::collaborative_once_flag[steps_.size()]),
      left_(new std::atomic<bool>[steps_.size()]),
      spent_(new std::atomic<uint64_t>[steps_.size()]),
      due_(new std::atomic<bool>[steps_.size()]) {
  for (size_t i = 0; i < steps_.size(); ++i) {
    left_[i] = false;
    spent_[i] = 0;
    due_[i] = false;
  }
  top_ = steps_.size() - 1;
  tables_[0] = std::move(first);
  // The one-bound ladder's step is named after the tables it was given, whichever of its
  // arguments was made first.
  if (tables_[0] != nullptr) steps_[0].bound = tables_[0]->split;
}

BoundLadder::~BoundLadder() {
  finish_ahead();
}

BoundLadder::Attempt BoundLadder::attempt(PackedBoard board, const SolveLimits& limits,
                                          uint64_t cap) {
  size_t step = current_.load(std::memory_order_acquire);
  if (step < top_.load() && due_[step].load()) {
    climb(step);
    step = current_.load(std::memory_order_acquire);
  }
  const bool last = step >= top_.load();
  SolveProgress own;
  SolveLimits within;
  within.cancel = limits.cancel;
  within.progress = limits.progress != nullptr ? limits.progress : &own;
  bool capped = false;
  if (!last) {
    within.max_nodes = step_solve_budget(steps_, step);
    capped = cap != 0 && cap < within.max_nodes;
    if (capped) within.max_nodes = cap;
    // Nobody stops this solve but the job's climb: it then starts again on the new step.
    if (within.cancel == nullptr) within.cancel = &left_[step];
  }
  const auto start = std::chrono::steady_clock::now();
  Attempt result{solve_optimal(board, within, tables_[step].get()), false, step, 0, 0};
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  result.seconds = took.count();
  result.nodes = result.solution ? result.solution->nodes : within.progress->nodes.load();
  if (last) {
    result.stopped = !result.solution;
    return result;
  }
  if (spent_[step].fetch_add(result.nodes) + result.nodes >= steps_[step].budget) due_[step] = true;
  if (result.solution) return result;
  if (limits.cancel != nullptr && limits.cancel->load()) {
    result.stopped = true;
    return result;
  }
  // This solve spent its budget (or the job has climbed already).
  if (!capped || current_.load() != step) due_[step] = true;
  return result;
}

void BoundLadder::climb(size_t from, bool show_progress) {
  if (from >= top_.load() || current_.load(std::memory_order_acquire) > from) return;
  TableRequest request = request_;
  request.split = *steps_[from + 1].bound;
  request.progress = request.progress && show_progress;
  climb_with(from, request);
}

void BoundLadder::climb_with(size_t from, const TableRequest& request) {
  if (from >= top_.load() || current_.load(std::memory_order_acquire) > from) return;
  tbb::collaborative_call_once(reached_[from + 1], [&] {
    std::unique_ptr<const PatternTables> tables = obtain_pattern_tables(request);
    // A step down (too little memory for the tables asked for) that brings nothing stronger
    // ends the climb where the job stands; so does a build cancelled (the job is over then).
    if (bound_strength(bound_of(tables)) > bound_strength(bound_of(tables_[from]))) {
      tables_[from + 1] = std::move(tables);
      current_.store(from + 1, std::memory_order_release);
    } else {
      top_.store(from);
    }
    // The solves on `from` stop and start again: on the new step, or on `from` without a limit.
    left_[from] = true;
  });
}

std::optional<OptimalSolution> BoundLadder::solve(PackedBoard board, const SolveLimits& limits,
                                                  Solved* how) {
  uint64_t nodes = 0;
  double seconds = 0;
  for (;;) {
    Attempt made = attempt(board, limits);
    nodes += made.nodes;
    seconds += made.seconds;
    if (made.solution) made.solution->nodes = nodes;
    if (made.solution || made.stopped) {
      if (how != nullptr) *how = Solved{made.step, seconds};
      return made.solution;
    }
    climb(made.step);
  }
}

bool BoundLadder::worth_climbing_ahead(size_t from) const {
  return from + 1 == top_.load() && steps_[from + 1].build && request_.threads >= kAheadThreads;
}

bool BoundLadder::climb_ahead(size_t from) {
  if (ahead_started_) return false;
  ahead_started_ = true;
  ahead_.run([this, from] {
    TableRequest request = request_;
    request.split = *steps_[from + 1].bound;
    request.progress = false;
    request.cancel = &cancel_ahead_;
    climb_with(from, request);
  });
  return true;
}

void BoundLadder::cancel_ahead() {
  cancel_ahead_ = true;
}

void BoundLadder::finish_ahead() {
  if (!ahead_started_) return;
  cancel_ahead();
  ahead_.wait();
  ahead_started_ = false;
}

size_t BoundLadder::step() const {
  return current_.load(std::memory_order_acquire);
}

uint64_t BoundLadder::solve_budget(size_t step) const {
  return step_solve_budget(steps_, step);
}

const PatternTables* BoundLadder::tables_of(size_t step) const {
  return tables_[step].get();
}

Bound BoundLadder::bound() const {
  return bound_of(tables_[current_.load(std::memory_order_acquire)]);
}

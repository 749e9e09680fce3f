// Boards solved on a bound ladder (bounds/bound_choice.h): a job of boards whose work is not
// known before they are solved starts on the strongest tables kept (else the plain bound) and
// climbs a step, getting that step's
// tables (tables/pattern_source.h), once the work spent on the step it stands on has cost as
// much as the next step's getting would. A ladder of one step is a job on a bound given in
// advance (--tables).
//
// The work is counted in nodes: a step's budget (BoundStep::budget) holds for the whole job and
// step_solve_budget for each solve, so a single hard board climbs by itself and a batch of many
// easy ones does as a whole. When a solve reaches its budget, or the job's budget is reached,
// the job climbs; a solve that is stopped on the way up starts again on the new step. Every
// thread of the job that needs the next step while one of them gets it helps build it (TBB's
// collaborative_call_once), on the threads of the task arena they are in; the others go on
// solving on the step they stand on and start again on the new one once it is there. Where the
// tables of a step cannot be had (obtain_pattern_tables then stands a smaller split or none in
// for them), the job stays on the strongest step it has.
//
// A single board may also start its last climb ahead (climb_ahead): when that climb is a build
// and the job has threads to spare for it, the board starts it after a share of the step's budget
// as a task of the run's own team of threads (the calling task arena: a helper of the team takes
// it, and the build spreads over the others), and goes on solving on the step meanwhile, so that
// a board the step cannot solve in time waits less for the large tables, and one it can is
// answered without waiting for them: finish_ahead then cancels the build, which keeps nothing of
// it, and waits for it to end.
//
// The answer of every solve is that of solve_optimal, whatever the step: the bound changes the
// time only (optimal/ida_star.h).
//
// Thread-safe: any number of threads may solve on one ladder at once. Nothing here fails but
// what solve_optimal throws.
#pragma once

#include <tbb/collaborative_call_once.h>
#include <tbb/task_group.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "bounds/bound_choice.h"
#include "optimal/ida_star.h"
#include "tables/pattern_source.h"

class BoundLadder {
 public:
  // A ladder of the one bound of `tables` (null: the plain bound), had already.
  explicit BoundLadder(std::unique_ptr<const PatternTables> tables);
  // The ladder `steps` (bound_ladder), each step's tables obtained as `request` says (its
  // folder, program and progress; its split is the step's): the first step's now (a load of
  // tables kept; nothing for the plain bound), each other's when the job climbs to it.
  BoundLadder(std::vector<BoundStep> steps, const TableRequest& request);
  // Ends a climb started ahead as finish_ahead does, when the caller has not.
  ~BoundLadder();
  BoundLadder(const BoundLadder&) = delete;
  BoundLadder& operator=(const BoundLadder&) = delete;

  struct Attempt {
    std::optional<OptimalSolution> solution;  // the answer, when the attempt found it
    bool stopped = false;                     // the caller's limits stopped it
    size_t step = 0;                          // the step it stood on
    uint64_t nodes = 0;                       // the nodes it expanded
    double seconds = 0;                       // the wall seconds it took
  };

  // One solve of `board` on the step the job stands on (climbing first when the job's budget
  // of that step is spent), within the step's budgets; the cancel flag and progress of
  // `limits` are honoured (max_nodes is not). Without a solution and not stopped, the job is
  // due to climb from `step` (climb). With `cap` (not 0) the solve stops after `cap` nodes
  // instead when that is fewer, and the job is not made due to climb by that stop.
  Attempt attempt(PackedBoard board, const SolveLimits& limits = {}, uint64_t cap = 0);

  // Takes the job from step `from` to the next one, getting its tables (their build's progress
  // shown as the request says, unless not `show_progress`); returns at once when the job is
  // past `from` already or `from` is its last step. Where the next step's tables cannot be had
  // stronger than those the job stands on (a step down for the memory), the job stays where it
  // stands, which becomes its last step.
  void climb(size_t from, bool show_progress = true);

  // True when the climb from `from` is worth starting ahead: it is to the last step, it is a
  // build, and the job builds on at least kAheadThreads threads (on fewer, the build and the
  // solve would share too few cores for either to gain).
  static constexpr int kAheadThreads = 4;
  bool worth_climbing_ahead(size_t from) const;

  // Starts climb(from) as a task of the calling task arena (the run's team), its build's progress
  // not shown; the job goes on solving on `from` meanwhile, and a solve that spends its budget
  // waits for the climb (and helps it). False, with nothing started, when a climb was started
  // ahead before. Call it from inside the team's arena, as finish_ahead.
  bool climb_ahead(size_t from);

  // Cancels a climb started ahead, without waiting: a build of it under way stops within a share
  // of a level, and one not yet begun is not begun; nothing of it is kept in the table folder,
  // and the job stays on the step it stands on. Thread-safe.
  void cancel_ahead();

  // Ends a climb started ahead: cancel_ahead, then waits for it. Does nothing when no climb was
  // started ahead.
  void finish_ahead();

  // The step the job stands on now, and the nodes one solve may spend on a step.
  size_t step() const;
  uint64_t solve_budget(size_t step) const;

  // How a solve went: the step of its last attempt, and the wall seconds of all its attempts
  // (the climbs between them left out).
  struct Solved {
    size_t step = 0;
    double seconds = 0;
  };

  // Attempts and climbs until `board` is solved, the solution's nodes those of every attempt;
  // std::nullopt only when the caller's limits stopped it. Says how in *how when not null.
  std::optional<OptimalSolution> solve(PackedBoard board, const SolveLimits& limits = {},
                                       Solved* how = nullptr);

  // The bound of the step the job stands on now.
  Bound bound() const;

  // The tables of `step` (null for the plain bound), once the job has reached it.
  const PatternTables* tables_of(size_t step) const;

 private:
  // climb(from) with the request for the next step's tables given.
  void climb_with(size_t from, const TableRequest& request);
  // The ladder `steps` with `first` as its first step's tables, nothing obtained.
  BoundLadder(std::vector<BoundStep> steps, const TableRequest& request,
              std::unique_ptr<const PatternTables> first);

  std::vector<BoundStep> steps_;
  TableRequest request_;
  std::vector<std::unique_ptr<const PatternTables>> tables_;  // by step; set once reached
  std::unique_ptr<tbb::collaborative_once_flag[]> reached_;   // by step: its tables were got
  std::unique_ptr<std::atomic<bool>[]> left_;                 // by step: the job has left it
  std::unique_ptr<std::atomic<uint64_t>[]> spent_;            // by step: nodes spent on it
  std::unique_ptr<std::atomic<bool>[]> due_;                  // by step: its budget is spent
  std::atomic<size_t> current_{0};                            // the step the job stands on
  std::atomic<size_t> top_{0};                                // the last step it may reach
  tbb::task_group ahead_;                                     // the climb started ahead
  bool ahead_started_ = false;                                // ... once
  std::atomic<bool> cancel_ahead_{false};                     // ... its build to stop
};

/*
 * Settles on a wanted bound, lets the memory fit lower it and the threads, then works out the
 * costs from what fitted. The ladder comes last because the fitted bound is its ceiling: with only
 * 6-6-3 kept, a fit of 7-8 gives two steps and a fit of 6-6-3 gives one.
 */
#include "bounds/table_decision.h"

#include <algorithm>

TableDecision decide_tables(const TableJob& job, const MemoryBudget& budget) {
  const int threads = std::max(1, job.threads);
  TableDecision decision;
  if (job.forced) {
    decision.wanted = job.given;
  } else if (job.work) {
    // Costed on the threads asked for, as the fit is not known yet; a later cut in threads does
    // not reopen this choice.
    decision.wanted = bound_repaid(*job.work, job.kept, threads).bound;
  } else {
    decision.wanted = PatternSplit::k78;  // a ladder climbs as far as the memory lets it
  }
  TableFitRequest request;
  request.asked = decision.wanted;
  request.kept = job.kept;
  request.threads = threads;
  request.may_lower_threads = job.may_lower_threads;
  request.per_thread = job.per_thread;
  request.beside = job.beside;
  TableFit fit = strongest_table_fit(request, budget);
  // A weaker fit becomes a refusal that carries the wanted bound, its footprint and the threads
  // asked for.
  if (!job.may_step_down && fit.fits && fit.bound != decision.wanted) {
    const size_t s = static_cast<size_t>(bound_strength(decision.wanted));
    fit = TableFit{false, decision.wanted, threads,
                   decision.wanted ? table_footprint(*decision.wanted, job.kept[s]) : Footprint{}};
  }
  decision.bound = fit.bound;
  decision.fits = fit.fits;
  decision.threads = fit.threads;
  decision.tables = fit.tables;
  const size_t s = static_cast<size_t>(bound_strength(decision.bound));
  // The plain bound has no tables, so it is never a build, whatever its kept entry says.
  decision.build = decision.bound.has_value() && !job.kept[s];
  decision.get_seconds = bound_get_seconds(decision.bound, job.kept, decision.threads);
  if (decision.bound != decision.wanted && decision.wanted) {
    const size_t w = static_cast<size_t>(bound_strength(decision.wanted));
    decision.wanted_kept = job.kept[w];
    // Leaves out per_thread, so the shortfall is that of a run on one thread.
    decision.wanted_shortfall =
        budget.shortfall(job.beside + table_footprint(*decision.wanted, job.kept[w]));
  }
  if (!job.work) {
    // A budget of 0 means no limit, so a forced bound is never climbed from.
    if (job.forced)
      decision.ladder = {BoundStep{decision.bound, decision.build, decision.get_seconds, 0}};
    else
      decision.ladder =
          bound_ladder(job.kept, decision.threads, std::max(1, job.solvers), decision.bound);
  }
  return decision;
}

// Pair tables generated from the analytic forms ("table generate"), above
// both the forms and the tables they fill.
#pragma once

namespace zuro {

// Generates the table of slot s (types ti <= tj) from its analytic form and
// writes it to "MORSEij.pot", "MORSEMij.pot" or "BUKINij.pot".
void INITPOTEN(int s, int ti, int tj);
// The run start's table generation: every pair i <= j whose slot has a kind
// and a pending "table generate" gets its table and derivative table.
void INIT_GENERATED_TABLES();

}  // namespace zuro

# Summarises what node-tap-parser (-j) read of a TAP stream: the version, the plan, the counts,
# each failed point, each parse error the reader found, each line that is not TAP.
(map(select(.[0] == "version"))[0][1] // "none") as $version
| (map(select(.[0] == "complete"))[0][1]) as $c
| "version \($version), plan \($c.plan.start)..\($c.plan.end), \($c.count) points: \($c.pass) ok, \($c.fail) not ok, \($c.skip) skipped, \($c.todo) todo",
  ($c.failures[] | if .tapError then "parse error: \(.tapError)" else "not ok \(.id) - \(.name)" end),
  (.[] | select(.[0] == "extra") | "not TAP: \(.[1] | rtrimstr("\n"))")

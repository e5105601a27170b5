// What a worker sends of the case it runs: its events and its log's entries as messages.
#include <varno/test/impl/case_recorder.ipp>

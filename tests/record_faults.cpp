// What the recorder writes for a case of a kind that faults a write of each
// run (StreamKind::faultsEachWrite): one entry from many runs, as the case states its
// dialogue once (table.h, expectedAtWrite).

#include "runner.h"
#include "table.h"

namespace classicrypt_test {
namespace {

// Of a kind that fails a read or a seek of stdin: the dialogue and what is
// left unread are the run without a fault's; how the runs end and what they
// say, those of the first whose failed call counts (expectedAtStdinCall).
ChildResult failedReadsRecorded(const DialogueCase &dialogue, const ChildRequest &request,
                                const std::vector<FaultedRun> &runs, std::string &wrong) {
    const ChildResult &without = runs.back().result;
    const bool crlf = request.windowsText != request.otherLineEnds;
    ChildResult recorded = without;
    DialogueCase stated = dialogue;
    stated.expected.out = without.out;
    stated.expected.unread = without.unread;
    Expected expected;
    for (std::size_t i = 0; i + 1 < runs.size(); ++i) {
        if (expectedAtStdinCall(stated, crlf, without.stdinCalls, runs[i].write, expected)) {
            recorded.exitStatus = runs[i].result.exitStatus;
            recorded.signal = runs[i].result.signal;
            recorded.err = runs[i].result.err;
            break;
        }
    }
    stated.expected.status = recorded.signal != 0 ? 0 : recorded.exitStatus;
    stated.expected.signal = recorded.signal;
    stated.expected.err = recorded.err;
    for (std::size_t i = 0; i + 1 < runs.size() && wrong.empty(); ++i) {
        const FaultedRun &run = runs[i];
        if (!expectedAtStdinCall(stated, crlf, without.stdinCalls, run.write, expected)) {
            expected = stated.expected;
            expected.status = without.exitStatus;
            expected.signal = without.signal;
            expected.err = without.err;
        }
        const ChildResult &result = run.result;
        const std::string at =
            "with the fault at call " + std::to_string(run.write) + " of stdin: ";
        if (result.timedOut || result.waitedForInput || result.overflowed) {
            wrong = at + "the program did not end by itself";
        } else if (result.signal != expected.signal ||
                   (expected.signal == 0 && result.exitStatus != expected.status)) {
            wrong = at + "it ended otherwise than the runs whose failed call counts";
        } else if (result.err != expected.err) {
            wrong = at + "stderr: " + describeMismatch(expected.err, result.err);
        } else if (result.out != expected.out) {
            wrong = at + "stdout: " + describeMismatch(expected.out, result.out);
        } else if (result.unreadKnown && result.unread != expected.unread) {
            wrong = at + "unread: " + describeMismatch(expected.unread, result.unread);
        }
    }
    return recorded;
}

} // namespace

ChildResult faultedRunsRecorded(const DialogueCase &dialogue, const ChildRequest &request,
                                std::string &wrong) {
    std::vector<FaultedRun> runs;
    runAtEachWrite(request, [&](const FaultedRun &run) {
        runs.push_back(run);
        return true;
    });
    // The dialogue is the run without a fault's; how the runs end, what they
    // say and what they leave unread are the faulted ones', the last of them.
    ChildResult recorded = runs.back().result;
    const bool ended = recorded.setupFailed.empty() && !recorded.timedOut && !recorded.overflowed;
    if (!ended) {
        return recorded;
    }
    if (runs.size() == 1) {
        wrong = "the program made no write to fault";
        return recorded;
    }
    if (request.streams->faultsReads) {
        return failedReadsRecorded(dialogue, request, runs, wrong);
    }
    const ChildResult &last = runs[runs.size() - 2].result;
    recorded.exitStatus = last.exitStatus;
    recorded.signal = last.signal;
    recorded.err = last.err;
    recorded.unread = last.unread;
    recorded.unreadKnown = last.unreadKnown;
    recorded.waitedForInput = last.waitedForInput;
    recorded.timedOut = last.timedOut;
    recorded.overflowed = last.overflowed;
    // Every faulted run must be what the one entry says of it.
    DialogueCase stated = dialogue;
    stated.expected.out = recorded.out;
    stated.expected.status = recorded.signal != 0 ? 0 : recorded.exitStatus;
    stated.expected.signal = recorded.signal;
    stated.expected.err = recorded.err;
    stated.expected.unread = recorded.unread;
    for (std::size_t i = 0; i + 1 < runs.size() && wrong.empty(); ++i) {
        const FaultedRun &run = runs[i];
        const Expected expected = expectedAtWrite(stated, run.before);
        const ChildResult &result = run.result;
        const std::string at = "with the fault at write " + std::to_string(run.write) + ": ";
        if (result.timedOut || result.waitedForInput || result.overflowed) {
            wrong = at + "the program did not end by itself";
        } else if (result.signal != expected.signal ||
                   (expected.signal == 0 && result.exitStatus != expected.status)) {
            wrong = at + "it ended otherwise than at the last faulted write";
        } else if (result.err != expected.err) {
            wrong = at + "stderr: " + describeMismatch(expected.err, result.err);
        } else if (result.out != expected.out) {
            wrong = at + "stdout: " + describeMismatch(expected.out, result.out);
        } else if (result.unreadKnown && result.unread != expected.unread) {
            wrong = at + "unread: " + describeMismatch(expected.unread, result.unread);
        }
    }
    return recorded;
}

} // namespace classicrypt_test

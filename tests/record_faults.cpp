// What the recorder writes for a case of a kind that faults a write of each
// run (StreamKind::faultsEachWrite): one entry from many runs, as the case
// states its dialogue once (table.h, expectedAtWrite), with each answer's
// mark where the runs show it.

#include "runner.h"
#include "table.h"

namespace classicrypt_test {
namespace {

// How result differs from what the one entry says of a faulted run
// (expected), in the words of the recorder's refusal, after at; empty when it
// does not. otherwise: how the runs that set the entry's ending ended.
std::string differsFrom(const ChildResult &result, const Expected &expected, const std::string &at,
                        const char *otherwise) {
    if (result.timedOut || result.waitedForInput || result.overflowed) {
        return at + "the program did not end by itself";
    }
    if (result.signal != expected.signal ||
        (expected.signal == 0 && result.exitStatus != expected.status)) {
        return at + "it ended otherwise than " + otherwise;
    }
    if (result.err != expected.err) {
        return at + "stderr: " + describeMismatch(expected.err, result.err);
    }
    if (result.out != expected.out) {
        return at + "stdout: " + describeMismatch(expected.out, result.out);
    }
    if (result.unreadKnown && result.unread != expected.unread) {
        return at + "unread: " + describeMismatch(expected.unread, result.unread);
    }
    return "";
}

std::vector<Step> stepsAt(const std::string &out, const std::vector<std::size_t> &marks,
                          const std::vector<Step> &steps);

// Of a kind that fails a read or a seek of stdin: the dialogue and what is
// left unread are the run without a fault's; how the runs end and what they
// say, those of the first whose failed call counts (expectedAtStdinCall).
// Each answer's mark is where the runs whose failed call counts in it stop
// the dialogue (before the line end the program then writes); an answer in
// which no failed call counts, which no run can place, has the mark of the
// answer after it (after the last: the end of stdout). Marks that do not
// follow the dialogue's order set wrong.
ChildResult failedReadsRecorded(const DialogueCase &dialogue, const ChildRequest &request,
                                const std::vector<FaultedRun> &runs,
                                std::vector<std::size_t> &marks, std::string &wrong) {
    const ChildResult &without = runs.back().result;
    const bool crlf = request.windowsText != request.otherLineEnds;
    ChildResult recorded = without;
    DialogueCase stated = dialogue;
    stated.request.steps = request.steps;
    stated.expected.out = without.out;
    stated.expected.unread = without.unread;
    Expected expected;
    bool ending = false;
    std::vector<std::size_t> placed(request.steps.size(), std::string::npos);
    for (std::size_t i = 0; i + 1 < runs.size(); ++i) {
        std::size_t answer = 0;
        if (!expectedAtStdinCall(stated, crlf, without.stdinCalls, runs[i].write, expected,
                                 &answer)) {
            continue;
        }
        if (!ending) {
            ending = true;
            recorded.exitStatus = runs[i].result.exitStatus;
            recorded.signal = runs[i].result.signal;
            recorded.err = runs[i].result.err;
        }
        const std::string &out = runs[i].result.out;
        if (placed[answer] == std::string::npos && !out.empty() && out.back() == '\n') {
            placed[answer] = out.size() - 1;
        }
    }
    marks.assign(request.steps.size(), without.out.size());
    for (std::size_t k = request.steps.size(); k-- > 0;) {
        marks[k] = placed[k] != std::string::npos ? placed[k]
                   : k + 1 < request.steps.size() ? marks[k + 1]
                                                  : without.out.size();
        if ((k + 1 < marks.size() && marks[k] > marks[k + 1]) || marks[k] > without.out.size()) {
            wrong = "the answers' marks, where the runs whose failed call counts stop, do not "
                    "follow the dialogue's order";
            return recorded;
        }
    }
    stated.request.steps = stepsAt(without.out, marks, request.steps);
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
        wrong = differsFrom(run.result, expected,
                            "with the fault at call " + std::to_string(run.write) + " of stdin: ",
                            "the runs whose failed call counts");
    }
    return recorded;
}

bool ended(const ChildResult &result) {
    return result.setupFailed.empty() && !result.timedOut && !result.overflowed &&
           !result.waitedForInput;
}

// The steps of a transcript: out cut at each mark, with the answers of steps.
std::vector<Step> stepsAt(const std::string &out, const std::vector<std::size_t> &marks,
                          const std::vector<Step> &steps) {
    std::vector<Step> cut;
    std::size_t from = 0;
    for (std::size_t k = 0; k < marks.size() && k < steps.size(); ++k) {
        cut.push_back({out.substr(from, marks[k] - from), steps[k].send});
        from = marks[k];
    }
    return cut;
}

// Of a file's answers: each one's mark at the start of the first faulted
// write that finds it used, that is, whose unread is what the answers after
// it leave (after the last: the case's unread); at the end of stdout for one
// that no write finds used. Empty, with wrong set, when a write's unread is
// none of these.
std::vector<std::size_t> marksOfAFile(const std::vector<FaultedRun> &runs,
                                      const std::vector<Step> &steps, const ChildResult &recorded,
                                      std::string &wrong) {
    std::vector<std::size_t> marks(steps.size(), recorded.out.size());
    const auto leftAfter = [&](std::size_t used) {
        if (used == steps.size()) {
            return recorded.unread;
        }
        std::string left;
        for (std::size_t k = used; k < steps.size(); ++k) {
            left += steps[k].send;
        }
        return left;
    };
    std::size_t used = 0;
    for (std::size_t i = 0; i + 1 < runs.size(); ++i) {
        const FaultedRun &run = runs[i];
        std::size_t now = used;
        while (now <= steps.size() && leftAfter(now) != run.result.unread) {
            ++now;
        }
        if (now > steps.size()) {
            wrong = "with the fault at write " + std::to_string(run.write) + ": unread " +
                    quotedBytes(run.result.unread) +
                    " is what no answer leaves, after those the writes before had used";
            return {};
        }
        for (; used < now; ++used) {
            marks[used] = run.before;
        }
    }
    return marks;
}

} // namespace

ChildResult faultedRunsRecorded(const DialogueCase &dialogue, ChildRequest request, bool atWaits,
                                std::string &wrong) {
    // Where the program is typed into, each answer's mark is where it waits
    // for it, in a run without a fault; the runs with a fault then type each
    // once stdout shows the text before its mark.
    const bool typed = request.streams->terminal && !request.steps.empty();
    std::vector<std::size_t> marks = promptEnds(request.steps);
    if (typed && atWaits) {
        ChildRequest first = request;
        first.answerAtWaits = true;
        first.keepStdinOpen = true;
        ChildResult result = runChild(first);
        if (!ended(result) || result.answeredAt.size() < request.steps.size()) {
            if (ended(result)) {
                wrong = "the program ended before it read answer " +
                        std::to_string(result.answeredAt.size() + 1);
            }
            return result;
        }
        marks = result.answeredAt;
        request.steps = stepsAt(result.out, marks, request.steps);
    }
    std::vector<FaultedRun> runs;
    runAtEachWrite(request, [&](const FaultedRun &run) {
        runs.push_back(run);
        return true;
    });
    // The dialogue is the run without a fault's; how the runs end, what they
    // say and what they leave unread are the faulted ones', the last of them.
    ChildResult recorded = runs.back().result;
    if (!recorded.setupFailed.empty() || recorded.timedOut || recorded.overflowed) {
        return recorded;
    }
    if (runs.size() == 1) {
        wrong = "the program made no write to fault";
        return recorded;
    }
    if (request.streams->faultsReads) {
        recorded = failedReadsRecorded(dialogue, request, runs, marks, wrong);
        recorded.answeredAt = marks;
        return recorded;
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
    if (!typed) {
        marks = marksOfAFile(runs, request.steps, recorded, wrong);
        if (!wrong.empty()) {
            return recorded;
        }
    }
    recorded.answeredAt = marks;
    // Every faulted run must be what the one entry says of it.
    DialogueCase stated = dialogue;
    stated.request.steps = stepsAt(recorded.out, marks, request.steps);
    stated.expected.out = recorded.out;
    stated.expected.status = recorded.signal != 0 ? 0 : recorded.exitStatus;
    stated.expected.signal = recorded.signal;
    stated.expected.err = recorded.err;
    stated.expected.unread = recorded.unread;
    for (std::size_t i = 0; i + 1 < runs.size() && wrong.empty(); ++i) {
        const FaultedRun &run = runs[i];
        wrong = differsFrom(run.result, expectedAtWrite(stated, run.before),
                            "with the fault at write " + std::to_string(run.write) + ": ",
                            "at the last faulted write");
    }
    return recorded;
}

} // namespace classicrypt_test

#include "replacement/replacement.hpp"

#include "program/names.hpp"
#include "report/run_notes.hpp"
#include "report/stop_report.hpp"

#include <utility>

namespace replacement {

using program::CallFailure;
using program::Operation;
using program::Placement;
using program::Role;

namespace {

using Kind = CallFailure::Kind;

// Runs that open the temporary file just as another renames it into place
// look for it again; a few times are plenty.
constexpr int lock_attempts = 8;

std::string folder_part(program::FileSystem &files, const std::string &path) {
    return path.substr(0, files.file_name_start(path));
}

std::string file_part(program::FileSystem &files, const std::string &path) {
    return path.substr(files.file_name_start(path));
}

// What the name itself stands for; a name that cannot be looked up stops
// the run, with `subject` named.
std::optional<program::FileIdentity> identity_at(program::FileSystem &files, const std::string &name, Role role,
                                                 const std::string &subject) {
    const program::Identified found = files.identity(name);
    if (found.failure) files.stop(found.failure, role, Operation::query, subject);
    return found.identity;
}

// The temporary name beside `target` that ends in `ending`.
std::string temporary_name(program::FileSystem &files, const std::string &target, const char *ending) {
    return program::temporary_name(target, files.file_name_start(target), files.name_rules(), ending);
}

} // namespace

Plan plan(program::FileSystem &files, const std::string &name, Role role, program::Replaced what) {
    Plan plan;
    plan.target = name;
    // A backup replaces a link at its name, wherever that leads, so only its
    // folder counts. A file written through a link replaces the file the
    // link leads to, as an edit through the link would change it; a link
    // that leads nowhere would make a file wherever it points, so it is
    // refused.
    const bool link = files.is_link(name);
    const bool link_replaced = link && what == program::Replaced::backup;
    if (link && !link_replaced) {
        const std::optional<std::string> target = files.link_target(name);
        if (!target)
            program::error_stop(program::code::access_denied, role, Operation::create, name,
                                report::link_leads_nowhere);
        plan.target = *target;
    }
    // A longer name would fail only when the finished file is renamed into
    // place, so it is refused first.
    const program::NameRules rules = files.name_rules();
    if (program::name_units(file_part(files, plan.target), rules) > rules.longest)
        files.stop({Kind::other, rules.too_long}, role, Operation::create, name);
    if (!link_replaced) {
        const program::LookUp found = files.look_up(plan.target);
        switch (found.standing) {
        case program::Standing::absent: break;
        case program::Standing::folder:
            program::error_stop(program::code::access_denied, role, Operation::create, name,
                                report::is_a_directory);
        case program::Standing::file:
        case program::Standing::device:
            plan.exists = true;
            plan.regular = found.standing == program::Standing::file;
            break;
        case program::Standing::unknown: files.stop(found.failure, role, Operation::create, name);
        }
    }
    // A backup is renamed into place, which a device at its name refuses.
    if (what == program::Replaced::backup && plan.exists && !plan.regular)
        program::error_stop(program::code::access_denied, role, Operation::create, name,
                            report::not_a_regular_file);
    if (plan.exists && !plan.regular) {
        plan.placement = Placement::in_place;
        return plan;
    }
    // A folder that may not be written, with a file in it that may: the
    // file is written in place.
    if (const CallFailure folder = files.may_add_to(folder_part(files, plan.target))) {
        if (folder.kind != Kind::refused || !plan.exists) files.stop(folder, role, Operation::create, name);
        plan.placement = Placement::in_place;
    }
    // A file that may not be written is not replaced either, though its
    // folder would let a rename do it.
    if (plan.exists)
        if (const CallFailure file = files.may_write(plan.target, plan.placement == Placement::beside))
            files.stop(file, role, Operation::create, name);
    return plan;
}

Replacement::Replacement(program::FileSystem &files, program::Breaks &breaks, std::string name, Role role,
                         Plan plan, std::unique_ptr<program::File> file, std::string temporary,
                         std::optional<program::FileIdentity> judged)
    : files_(files), breaks_(breaks), name_(std::move(name)), role_(role), plan_(std::move(plan)),
      file_(std::move(file)), temporary_(std::move(temporary)), judged_(judged) {
    if (plan_.placement == Placement::beside)
        breaks_.clean_up_on_signal({temporary_}, name_, report::name_holds(*left()));
}

Replacement::~Replacement() { give_up(); }

void Replacement::give_up() noexcept {
    if (plan_.placement != Placement::beside || state_ != State::writing) return;
    breaks_.no_clean_up_on_signal();
    earlier_.reset();
    files_.discard(std::move(file_), temporary_);
    state_ = State::given_up;
}

program::File *Replacement::earlier() {
    if (plan_.placement == Placement::in_place) return plan_.regular && !cut_ ? file_.get() : nullptr;
    if (earlier_ || !judged_) return earlier_.get();
    const program::LookUp found = files_.look_up(plan_.target);
    if (found.standing == program::Standing::unknown) files_.stop(found.failure, role_, Operation::query, name_);
    if (found.standing == program::Standing::file) {
        earlier_ = files_.open_existing(plan_.target, role_);
        // The file judged is the one opened.
        judged_ = files_.identity(*earlier_);
    }
    return earlier_.get();
}

void Replacement::keep_earlier_as(const std::string &backup) {
    plan(files_, backup, role_, program::Replaced::backup);
    if (plan_.placement == Placement::beside) {
        backup_ = backup;
        return;
    }
    // Written over in place, the earlier file is copied first: its folder
    // may not be written, so the copy is written at the backup's name.
    const bool link = files_.is_link(backup);
    const std::unique_ptr<program::File> copy = files_.create(backup, role_);
    copy->copy_from(*file_);
    files_.take_marks(*copy, plan_.target);
    copy->close();
    backup_made_ = {program::BackupHolds::Kind::earlier, backup, link};
}

program::File &Replacement::writer() {
    if (plan_.placement == Placement::in_place && !cut_) {
        file_->truncate();
        cut_ = true;
    }
    return *file_;
}

std::optional<program::NameHolds> Replacement::left() const {
    if (state_ == State::placed) return program::NameHolds::new_file;
    if (plan_.placement == Placement::in_place) {
        if (!plan_.regular) return std::nullopt;
        return cut_ ? program::NameHolds::cut_short : program::NameHolds::earlier;
    }
    return judged_ ? program::NameHolds::earlier : program::NameHolds::nothing;
}

void Replacement::stop(const CallFailure &failure, const std::string &subject) {
    // Windows lets no file that another program holds open be replaced,
    // as an editor holds the file it shows; the host's reason may say so
    // already.
    const std::string reason = files_.reason_for(failure.host_error, subject);
    const std::string hint = report::close_the_holder;
    const bool told =
        reason.size() >= hint.size() && reason.compare(reason.size() - hint.size(), hint.size(), hint) == 0;
    files_.stop(failure, role_, Operation::put_in_place, subject,
                failure.kind == Kind::held_open && !told ? report::close_the_holder : "");
}

// The earlier file, that stands at the target, made `backup`'s: a second
// name for it under a temporary one, or a copy where the file system
// makes no links, to take the backup's name once the new file has taken
// the target's.
Replacement::Staged Replacement::make_backup(const std::string &backup) {
    Staged made{{program::BackupHolds::Kind::earlier, backup, files_.is_link(backup)}};
    // Already a name of the earlier file: it holds the backup as it is.
    if (identity_at(files_, backup, role_, backup) == judged_) return made;
    const std::string staging = temporary_name(files_, backup, program::backup_ending);
    files_.remove(staging);
    try {
        if (const CallFailure linked = files_.link(plan_.target, staging)) {
            if (linked.kind != Kind::no_links) stop(linked, backup);
            program::Opened copy = files_.create_new(staging, backup, role_);
            if (!copy.file) stop(copy.failure, backup);
            copy.file->copy_from(*files_.open_existing(plan_.target, role_));
            files_.take_marks(*copy.file, plan_.target);
            copy.file->close();
        } else if (identity_at(files_, staging, role_, backup) != judged_) {
            // What the link took is no longer the file judged.
            files_.remove(staging);
            made.holds.kind = program::BackupHolds::Kind::none;
            return made;
        }
    } catch (...) {
        files_.remove(staging);
        throw;
    }
    made.staged = true;
    return made;
}

program::Placed Replacement::put_in_place(const std::function<void(const program::Placed &)> &tell) {
    program::Placed placed;
    if (plan_.placement == Placement::in_place) {
        placed.backup = backup_made_;
        state_ = State::placed;
        const program::EndingSignalsHeld held(breaks_);
        tell(placed);
        return placed;
    }
    const auto changed_by_another = [&] {
        give_up();
        placed = {program::NameHolds::changed_by_another, {}};
        tell(placed);
        return placed;
    };
    // The name must still hold what was judged under the lock: another
    // program may have put a file there, or taken one away.
    if (identity_at(files_, plan_.target, role_, name_) != judged_) return changed_by_another();
    std::optional<std::string> backup = backup_;
    // An earlier file equal to the new one is no backup to keep: the older
    // backup stays as it was.
    if (backup && earlier() && earlier_->size() == file_->size() && program::same_contents(*earlier_, *file_)) {
        if (files_.look_up(*backup).standing != program::Standing::absent || files_.is_link(*backup))
            placed.backup = {program::BackupHolds::Kind::kept_as_it_was, *backup, false};
        backup.reset();
    }
    earlier_.reset();
    files_.take_marks(*file_, judged_ ? std::optional<std::string>(plan_.target) : std::nullopt);

    // From the backup's link to the last rename's end no ending signal
    // comes between, so what the names hold is told as it is.
    const program::EndingSignalsHeld held(breaks_);
    Staged staged;
    if (backup) {
        staged = make_backup(*backup);
        if (staged.holds.kind == program::BackupHolds::Kind::none) return changed_by_another();
        placed.backup = staged.holds;
    }
    const std::string staging = backup ? temporary_name(files_, *backup, program::backup_ending) : "";
    if (const CallFailure renamed = files_.rename(temporary_, plan_.target)) {
        if (staged.staged) files_.remove(staging);
        stop(renamed, name_);
    }
    state_ = State::placed;
    breaks_.no_clean_up_on_signal();
    file_.reset();
    if (staged.staged) {
        if (const CallFailure renamed = files_.rename(staging, *backup)) {
            // The earlier file takes its name back, and the run ends as one
            // that never came so far.
            if (!files_.rename(staging, plan_.target)) state_ = State::given_up;
            stop(renamed, *backup);
        }
        // A rename between two names of one file leaves both.
        files_.remove(staging);
    }
    tell(placed);
    return placed;
}

Started start(program::FileSystem &files, program::Breaks &breaks, const std::string &name, Role role) {
    Plan planned = plan(files, name, role, program::Replaced::file);
    if (planned.placement == Placement::beside) {
        const std::string temporary = temporary_name(files, planned.target, program::result_ending);
        for (int attempt = 0; attempt < lock_attempts; ++attempt) {
            program::Opened opened;
            bool made = false;
            {
                // A temporary file this run makes goes with it, also at a
                // signal before the lock: one another run's kill left stays
                // for the next.
                const program::EndingSignalsHeld held(breaks);
                opened = files.create_new(temporary, name, role);
                made = opened.file != nullptr;
                if (made)
                    breaks.clean_up_on_signal({temporary}, name,
                                              report::name_holds(planned.exists ? program::NameHolds::earlier
                                                                                : program::NameHolds::nothing));
            }
            if (!opened.file && opened.failure.kind == Kind::exists)
                opened = files.open_leftover(temporary, name, role);
            // Removed between the two opens: made afresh.
            if (!opened.file && opened.failure.kind == Kind::absent) continue;
            if (!opened.file) {
                // Refused for its mode after all (a folder whose access
                // lists deny it), with nothing at the temporary name: the
                // file itself may still be written.
                if (opened.failure.kind == Kind::refused && planned.exists &&
                    files.look_up(temporary).standing == program::Standing::absent &&
                    !files.may_write(planned.target, false)) {
                    planned.placement = Placement::in_place;
                    break;
                }
                files.stop(opened.failure, role, Operation::create, name);
            }
            try {
                const program::LockResult lock = files.lock(*opened.file);
                if (lock == program::LockResult::held_elsewhere) {
                    if (made) breaks.no_clean_up_on_signal();
                    return {lock, nullptr};
                }
                // Only once the lock is held does it count that the name
                // still leads to the file opened: another run may have put
                // it in place meanwhile, or taken it over.
                if (identity_at(files, temporary, role, name) != files.identity(*opened.file)) {
                    if (made) breaks.no_clean_up_on_signal();
                    continue;
                }
                // A temporary file that an earlier run left is taken over.
                // Only such a one is cut: ext4 flushes a file cut to empty
                // and written again when it is closed, which costs a fresh
                // file's run dearly.
                if (!made) opened.file->truncate();
                // What stands at the name under the lock: another run may
                // have put its file there since this one first looked.
                const std::optional<program::FileIdentity> judged = identity_at(files, planned.target, role, name);
                return {lock, std::make_unique<Replacement>(files, breaks, name, role, std::move(planned),
                                                            std::move(opened.file), temporary, judged)};
            } catch (...) {
                if (made) {
                    breaks.no_clean_up_on_signal();
                    files.discard(std::move(opened.file), temporary);
                }
                throw;
            }
        }
        if (planned.placement == Placement::beside) return {program::LockResult::held_elsewhere, nullptr};
    }
    // In place: the file itself, opened without cutting it, so that a run
    // that finds it locked changes nothing; its writer cuts it.
    std::unique_ptr<program::File> file = files.open_in_place(name, role);
    const program::LockResult lock = planned.regular ? files.lock(*file) : program::LockResult::held;
    if (lock == program::LockResult::held_elsewhere) return {lock, nullptr};
    return {lock, std::make_unique<Replacement>(files, breaks, name, role, std::move(planned), std::move(file), "",
                                                std::nullopt)};
}

} // namespace replacement

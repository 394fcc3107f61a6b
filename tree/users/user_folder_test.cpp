/*
 * Drives the users folder through a test tree and checks what callers see: the accounts it makes,
 * logins and their lock-out, user creation, the diffusion turns, saving and loading, and the
 * action log. The tests get tree, Folder(), Admin() and the clock helpers Advance() and Pass()
 * from the shared fixture. Most of them call tree->Start() first and then judge an account by
 * whether Authenticate() returns its node or null. Time only matters as the tests move it, so lock
 * periods and turns can be checked to the second. The save tests put the folder through a stream
 * and look the accounts up again in the reloaded tree.
 */
#include "tree/users/user_folder.h"

#include <gtest/gtest.h>

#include "kernel/lib/buffer.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/vod_record.h"
#include "tree/users/user_ids.h"
#include "tree/users/users_test_tree.h"

namespace users_test {
namespace {

class UsersFolder : public UsersFixture {};

// Copies the property's blob into a string, since View() only refers to the blob's own bytes.
// Neither the property node nor the blob is checked for null, so the index must name a property
// that holds one.
std::string SetText(TNodUser* user, int32_t index) {
  return std::string(user->PropertyNode(index)->AsBLOB()->View());
}

TEST_F(UsersFolder, TheFirstFolderMakesTheBuiltInAccounts) {
  ASSERT_EQ(TNodFolderUser::Instance(), Folder());
  // The number is written out instead of kClassIdFolderUser because the id is persistent:
  // renumbering the constant makes this fail.
  EXPECT_EQ(Folder()->ClassID(), 9);
  struct Case {
    const char* name;
    int32_t index;
    uint8_t account;
    const char* identity;
    uint8_t kind;
    bool enabled;
    bool expert;
    uint32_t label;
    uint32_t icon;
    const char* view_groups;
  };
  // The rows must stay in the order of the folder's children, because the loop pairs them by
  // walking siblings. The index column is not that position: Admin is the third child, yet shares
  // index 2 with System.
  const Case cases[] = {
      {"Anonymous", 1, kAccountAnonymous, "Anonymous", 1, false, false, kTextAccountAnonymous,
       kIconUserAnonymousOff, "0;"},
      {"System", 2, kAccountSystem, "SYSTEM", 2, false, false, kTextAccountSystem,
       kIconUserSystemOff, "0-9;20-999;"},
      {"Admin", 2, kAccountPrincipal, "Admin", 4, true, true, kTextAccountPrincipal,
       kIconUserPrincipal, "0-9;20-999;"},
  };
  TNod* child = Folder()->FirstChild();
  for (const Case& c : cases) {
    auto* user = NodCast<TNodUser>(child);
    ASSERT_NE(user, nullptr) << c.name;
    EXPECT_EQ(user->GetName().Str(), c.name);
    EXPECT_EQ(user->PropertyIndex(), c.index);
    EXPECT_EQ(user->Flags(), 0xB7);
    EXPECT_TRUE(user->IsFixed());
    EXPECT_EQ(user->AccountKind(), c.account);
    EXPECT_EQ(user->Identity(), c.identity);
    EXPECT_EQ(user->Kind(), c.kind);
    EXPECT_EQ(user->Enabled(), c.enabled);
    EXPECT_EQ(user->Expert(), c.expert);
    EXPECT_EQ(user->LabelID(), c.label);
    EXPECT_EQ(user->IconID(), c.icon);
    EXPECT_TRUE(user->PasswordIsDefault());
    // Relies on the group properties having consecutive indexes from view to diff. The view_groups
    // text is expected of every one of them, not of the view groups alone.
    for (int32_t index = kUserPropGroupView; index <= kUserPropGroupDiff; ++index) {
      EXPECT_EQ(SetText(user, index), c.view_groups) << c.name << " " << index;
    }
    child = child->NextSibling();
  }
  // After three rows the walk must have run out of siblings, which proves that there is no fourth
  // account.
  EXPECT_EQ(child, nullptr);
  EXPECT_EQ(Folder()->AnonymousUser(), tree->User("Anonymous"));
  EXPECT_EQ(Folder()->PrincipalUser(), Admin());

  // A second folder is no singleton and has no accounts of its own.
  TNod* other = tree->root->AddChild(TNodFolderUser::StaticClass(), "Other", false);
  EXPECT_EQ(other->CountChildren(), 0);
  EXPECT_EQ(TNodFolderUser::Instance(), Folder());
}

TEST_F(UsersFolder, LogInComparesTheLoginWithoutCaseAndThePasswordExactly) {
  tree->Start();
  // checked: a stored hash was checked (only for an enabled user of the name).
  struct Case {
    const char* login;
    const char* password;
    bool in;
    bool checked;
  };
  // Trailing blanks and case are ignored in the login, so "ADMIN  " finds Admin, while a leading
  // blank or a shortened name finds nobody. An empty password for an enabled user still costs one
  // hash check before it is refused.
  const Case cases[] = {
      {"Admin", ".", true, true},       {"admin", ".", true, true},
      {"ADMIN  ", ".", true, true},     {"Admin", "..", false, true},
      {"Admin", "", false, true},       {" Admin", ".", false, false},
      {"Adm", ".", false, false},       {"Anonymous", ".", false, false},  // disabled as made
      {"SYSTEM", ".", false, false},    {"", ".", false, false},
  };
  for (const Case& c : cases) {
    // The counter is read before each login so that only the difference counts: 1 when a hash was
    // compared, 0 when the login was turned away before that.
    const uint64_t checks = Folder()->PasswordChecks();
    EXPECT_EQ(Folder()->Authenticate(c.login, c.password) != nullptr, c.in)
        << c.login << "/" << c.password;
    EXPECT_EQ(Folder()->PasswordChecks() - checks, c.checked ? 1u : 0u)
        << c.login << "/" << c.password;
  }
  ASSERT_TRUE(Admin()->SetPassword("Secret"));
  // The table leaves two failures in a row against Admin, which must stay below the lock-out limit
  // for this login to pass. Adding wrong-password rows for Admin can therefore break the checks
  // from here on.
  EXPECT_EQ(Folder()->Authenticate("admin", "Secret"), Admin());
  EXPECT_EQ(Folder()->Authenticate("admin", "secret"), nullptr);
  EXPECT_EQ(Folder()->Authenticate("admin", "."), nullptr);
  // Enabled, the anonymous account logs in like any other.
  tree->User("Anonymous")->SetBoolean(true);
  EXPECT_EQ(Folder()->Authenticate("anonymous", "."), tree->User("Anonymous"));
}

TEST_F(UsersFolder, TheDefaultPasswordIsASettingThatUntouchedAccountsFollow) {
  tree->Start();
  // The last argument decides whether the new user is fixed; false makes an ordinary removable
  // one. Bob then gets a password of his own, to contrast with Admin, who keeps the default.
  TNodUser* bob = Folder()->GetOrCreateUser("Bob", kUserLevelUser, false);
  ASSERT_NE(bob, nullptr);
  ASSERT_TRUE(bob->SetPassword("b0b"));
  EXPECT_EQ(Folder()->DefaultPassword(), ".");
  ASSERT_TRUE(Folder()->SetDefaultPassword("Install-Key"));
  EXPECT_EQ(Folder()->Authenticate("Admin", "."), nullptr);
  EXPECT_EQ(Folder()->Authenticate("Admin", "Install-Key"), Admin());
  EXPECT_EQ(Folder()->Authenticate("Bob", "b0b"), bob);
  EXPECT_EQ(Folder()->Authenticate("Bob", "Install-Key"), nullptr);
  // Settings that could not be a password are refused.
  for (std::string bad : {std::string(""), std::string(64, 'x'), std::string("a\0b", 3),
                          std::string("$pbkdf2-sha256$x")}) {
    // The refused values are an empty text, 64 characters, a text with a zero byte and one that
    // starts like a stored hash. The explicit length 3 matters: without it the string would end at
    // the zero byte and become plain "a".
    EXPECT_FALSE(Folder()->SetDefaultPassword(bad));
  }
  EXPECT_EQ(Folder()->DefaultPassword(), "Install-Key");
}

TEST_F(UsersFolder, RepeatedFailuresLockTheLoginNameOutForAGrowingTime) {
  tree->Start();
  for (int i = 0; i < kLoginFreeFailures - 1; ++i) {
    EXPECT_EQ(Folder()->Authenticate("Admin", "guess"), nullptr);
  }
  // One failure short of kLoginFreeFailures there is no lock yet; the next one brings the first
  // lock of kLoginLockBaseSecs.
  EXPECT_EQ(Folder()->LoginLockedFor("Admin"), 0);
  EXPECT_EQ(Folder()->Authenticate("admin ", "guess"), nullptr);  // the same name
  EXPECT_EQ(Folder()->LoginLockedFor("ADMIN"), kLoginLockBaseSecs);
  // Locked: even the right password is refused, unchecked; other names are
  // not.
  const uint64_t checks = Folder()->PasswordChecks();
  EXPECT_EQ(Folder()->Authenticate("Admin", "."), nullptr);
  EXPECT_EQ(Folder()->PasswordChecks(), checks);
  TNodUser* bob = Folder()->GetOrCreateUser("Bob", kUserLevelUser, false);
  EXPECT_EQ(Folder()->Authenticate("Bob", "."), bob);
  // Nor is the same name from another source: the failures were not its.
  constexpr uint32_t kElsewhere = 0x0A000002;
  // Failures are counted per pair of name and source. The calls that leave the source out share
  // one default source, and the lock belongs to that one.
  EXPECT_EQ(Folder()->LoginLockedFor("Admin", kElsewhere), 0);
  EXPECT_EQ(Folder()->Authenticate("Admin", ".", kElsewhere), Admin());
  // Advance() takes milliseconds. This stops one second before the end of the lock, and the 1000
  // ms below reach it exactly, so the lock is over once kLoginLockBaseSecs have fully passed. The
  // 64-bit cast keeps the product from overflowing an int.
  Advance(int64_t(kLoginLockBaseSecs - 1) * 1000);
  EXPECT_EQ(Folder()->Authenticate("Admin", "."), nullptr);
  Advance(1000);
  EXPECT_EQ(Folder()->LoginLockedFor("Admin"), 0);
  // One more failure locks twice as long.
  EXPECT_EQ(Folder()->Authenticate("Admin", "guess"), nullptr);
  // The two right passwords refused during the lock neither lengthened it nor added to the count;
  // otherwise this lock would be longer than twice the base.
  EXPECT_EQ(Folder()->LoginLockedFor("Admin"), 2 * kLoginLockBaseSecs);
  Advance(int64_t(2 * kLoginLockBaseSecs) * 1000);
  // A success clears the count.
  EXPECT_EQ(Folder()->Authenticate("Admin", "."), Admin());
  EXPECT_EQ(Folder()->Authenticate("Admin", "guess"), nullptr);
  // With the count cleared, a single failure is free again. Had the old count been kept, this
  // failure would have locked the name at once.
  EXPECT_EQ(Folder()->LoginLockedFor("Admin"), 0);
}

TEST_F(UsersFolder, TheLockOutNeverPassesItsCeilingAndFailuresAreForgotten) {
  tree->Start();
  // Each round fails once and then waits out exactly the lock it caused (0 ms while there is
  // none), so that every failure is really counted and not refused by a running lock. The waits
  // must stay shorter than kLoginForgetSecs, or the count would start again and never reach the
  // ceiling.
  for (int i = 0; i < 20; ++i) {
    Folder()->Authenticate("Admin", "guess");
    Advance(int64_t(Folder()->LoginLockedFor("Admin")) * 1000);
  }
  // No wait follows this failure, so the lock is read at its full length.
  Folder()->Authenticate("Admin", "guess");
  EXPECT_EQ(Folder()->LoginLockedFor("Admin"), kLoginLockMaxSecs);
  // An hour after the last failure, the count starts again.
  Advance(int64_t(kLoginForgetSecs) * 1000);
  // That the old lock has run out proves nothing about the count; only a new failure does, since a
  // remembered count would lock again immediately.
  Folder()->Authenticate("Admin", "guess");
  EXPECT_EQ(Folder()->LoginLockedFor("Admin"), 0);
}

TEST_F(UsersFolder, TrackedNamesStayBounded) {
  tree->Start();
  // Makes just enough failures to lock a name. The names used here belong to no account, so
  // unknown logins are tracked and locked as well.
  auto fail5 = [&](const std::string& name) {
    for (int i = 0; i < kLoginFreeFailures; ++i) Folder()->Authenticate(name, "x");
  };
  fail5("first");
  ASSERT_GT(Folder()->LoginLockedFor("first"), 0);
  // Together with "first" these names are one more than can be tracked. The second between them
  // gives each a distinct failure time and leaves "first" as the oldest.
  for (size_t i = 0; i < kLoginTrackedNames; ++i) {
    Advance(1000);
    fail5("name" + std::to_string(i));
  }
  // The name that failed longest ago gave way.
  EXPECT_EQ(Folder()->LoginLockedFor("first"), 0);
  EXPECT_GT(Folder()->LoginLockedFor("name" + std::to_string(kLoginTrackedNames - 1)), 0);
}

TEST_F(UsersFolder, FindsClaimsAndCreatesUsers) {
  tree->Start();
  EXPECT_EQ(Folder()->FindOrClaimUser(""), nullptr);
  EXPECT_EQ(Folder()->FindOrClaimUser("admin"), Admin());
  // Every account has an identity at this point, so there is nothing to claim, and the lookup does
  // not create a user either.
  EXPECT_EQ(Folder()->FindOrClaimUser("Nobody"), nullptr);

  // Level 9 is beyond the highest level and comes back as administrator, 4. The login goes into
  // Identity, while the node gets the generated name U0001.
  TNodUser* made = Folder()->GetOrCreateUser("Carol", 9, false);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetName().Str(), "U0001");
  EXPECT_EQ(made->Identity(), "Carol");
  EXPECT_EQ(made->Kind(), kUserLevelAdministrator);
  EXPECT_TRUE(made->Enabled());
  EXPECT_EQ(made->AccountKind(), kAccountOrdinary);
  EXPECT_EQ(made->State(), kNodRunning);
  EXPECT_FALSE(made->IsFixed());
  EXPECT_EQ(Folder()->Authenticate("carol", "."), made);
  // The identity is matched without case before anything is created, so "CAROL" yields the
  // existing node and no second user.
  EXPECT_EQ(Folder()->GetOrCreateUser("CAROL", 1, false), made);

  // Without an identity the new user takes its generated node name as its identity, here U0002.
  TNodUser* fixed = Folder()->GetOrCreateUser("", kUserLevelUser, true);
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(fixed->Identity(), "U0002");
  EXPECT_TRUE(fixed->IsFixed());

  // A user whose identity was emptied is claimed by the next new identity.
  ASSERT_TRUE(fixed->SetChildText(kUserPropIdentity, ""));
  // Finding can change the tree: when no identity matches, a user with an empty one is given the
  // name searched for. The same call returned null for "Nobody" above because no user was empty
  // then.
  EXPECT_EQ(Folder()->FindOrClaimUser("Dave"), fixed);
  EXPECT_EQ(fixed->Identity(), "Dave");
}

TEST_F(UsersFolder, TheSystemAccountGivesTheStationCredentialsOnlyWhenEnabled) {
  tree->Start();
  TNodUser* system = tree->User("System");
  EXPECT_EQ(Folder()->SystemUser(), nullptr);
  EXPECT_EQ(Folder()->SystemCredentials(), "");
  system->SetBoolean(true);
  EXPECT_EQ(Folder()->SystemUser(), system);
  // The credentials are the identity and the clear password joined by a colon. The password was
  // never set, so the default "." appears.
  EXPECT_EQ(Folder()->SystemCredentials(), "SYSTEM:.");
  ASSERT_TRUE(system->SetPassword("Link-Pw"));
  EXPECT_EQ(Folder()->SystemCredentials(), "SYSTEM:Link-Pw");
  EXPECT_EQ(Folder()->Authenticate("system", "Link-Pw"), system);
  // Ordinary accounts never give their password back.
  EXPECT_EQ(Admin()->OutgoingPassword(), "");
}

TEST_F(UsersFolder, RunsOneUserADiffusionChoicePerSecond) {
  tree->Start();
  TNodUser* admin = Admin();
  admin->SetChildSmall(kUserPropDiffType, 2);  // DiffID 1 chooses argument 1
  TNodPropUserDiffArg* arg = admin->DiffArg(1);
  // Switching the argument off turns it into a marker: it becomes active again when the folder has
  // reached the admin's turn.
  arg->SetActive(false);
  int passes = 0;
  // It is unknown whose turn comes first, so this runs second by second until the admin has been
  // served. The limit of 10 passes, well over one round of three users, keeps a failure from
  // looping forever.
  while (!arg->Active() && passes < 10) {
    Pass(1000);
    ++passes;
  }
  ASSERT_TRUE(arg->Active());
  // Three users: the admin's turn comes back every third second.
  arg->SetActive(false);
  Pass(1000);
  Pass(1000);
  EXPECT_FALSE(arg->Active());
  // Two half-second passes add up to one turn: after 2500 ms the admin is still waiting, and at
  // 3000 ms it is served.
  Pass(500);
  EXPECT_FALSE(arg->Active());
  Pass(500);
  EXPECT_TRUE(arg->Active());
}

// ---- The structure file --------------------------------------------------

class UsersStructure : public UsersFixture {};

TEST_F(UsersStructure, AccountsSurviveASaveAndLoadWithoutAnyClearPassword) {
  tree->Start();
  ASSERT_TRUE(Admin()->SetPassword("N3w-Admin"));
  TNodUser* bob = Folder()->GetOrCreateUser("Bob", kUserLevelInstaller, false);
  ASSERT_TRUE(bob->SetPassword("Bob-Pw-1"));
  bob->SetChildText(kUserPropMail, "bob@example.org");
  bob->SetChildLong(kUserPropSessionTL, 45);
  bob->SetChildSmall(kUserPropDiffCount, 3);
  bob->SetChildText(kUserPropGroupCmd, "2-4;17;");
  bob->SetChildText(kUserPropURLPref, "/brix/RESS");
  TNodUser* system = tree->User("System");
  system->SetBoolean(true);
  ASSERT_TRUE(system->SetPassword("Link-Pw"));

  std::unique_ptr<TVOD> stream = Save(Folder());
  const std::string_view bytes = stream->View();
  // Searches the raw bytes of the stream, so a clear password would be found in whatever record it
  // had been written.
  EXPECT_EQ(bytes.find("N3w-Admin"), std::string_view::npos);
  EXPECT_EQ(bytes.find("Bob-Pw-1"), std::string_view::npos);
  EXPECT_NE(bytes.find("$pbkdf2-sha256$"), std::string_view::npos);

  Reload(*stream);
  // The accounts are fetched again from the reloaded tree; the pointers taken before the save are
  // no longer used.
  EXPECT_EQ(Folder()->Authenticate("Admin", "N3w-Admin"), tree->User("Admin"));
  EXPECT_EQ(Folder()->Authenticate("Admin", "."), nullptr);
  TNodUser* back = Folder()->FindOrClaimUser("bob");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(Folder()->Authenticate("bob", "Bob-Pw-1"), back);
  EXPECT_EQ(back->Kind(), kUserLevelInstaller);
  EXPECT_EQ(back->Mail(), "bob@example.org");
  EXPECT_EQ(back->SessionTL(), 45);
  EXPECT_EQ(back->DiffCount(), 3);
  // The count alone is not enough: the third argument node must exist again after the load.
  EXPECT_NE(back->DiffArg(3), nullptr);
  EXPECT_EQ(SetText(back, kUserPropGroupCmd), "2-4;17;");
  EXPECT_EQ(back->StartURL(), "/brix/RESS");
  // These credentials contain the clear password, so for the system account the stream must hold
  // something it can be recovered from, unlike the hashes of the others.
  EXPECT_EQ(Folder()->SystemCredentials(), "SYSTEM:Link-Pw");
  // An account that kept the default password follows the setting after a
  // load too.
  tree->User("Anonymous")->SetBoolean(true);
  Folder()->SetDefaultPassword("Site-Default");
  EXPECT_NE(Folder()->Authenticate("Anonymous", "Site-Default"), nullptr);
}

TEST_F(UsersStructure, AClearPasswordOfAnOlderFileIsHashedOnLoad) {
  tree->Start();
  ASSERT_TRUE(Admin()->SetPassword("placeholder"));
  std::unique_ptr<TVOD> saved = Save(Folder());
  // The same stream, with the clear password an older version wrote.
  TVOD older(4096, 4096);
  saved->Seek(0);
  TVODRecord rec;
  bool admin_seen = false;
  int replaced = 0;
  while (saved->ReadRecord(rec)) {
    if (rec.Name() == "Admin") admin_seen = true;
    // The records of a node's properties follow the node's own, so the first PSW after Admin is
    // Admin's. The post-increment also counts later PSW records without changing them, so the
    // check for exactly 1 below fails if another account should follow Admin.
    if (admin_seen && rec.Name() == "PSW" && replaced++ == 0) {
      rec.ValueType = kVtString;
      rec.SetText("0ld-Pw");
    }
    ASSERT_TRUE(older.AppendRecord(rec, true));
  }
  ASSERT_EQ(replaced, 1);

  Reload(older);
  EXPECT_EQ(Folder()->Authenticate("Admin", "0ld-Pw"), tree->User("Admin"));
  std::unique_ptr<TVOD> again = Save(Folder());
  // Saving once more shows that the load turned the clear password into a hash and did not merely
  // accept it.
  EXPECT_EQ(again->View().find("0ld-Pw"), std::string_view::npos);
}

TEST_F(UsersStructure, PasswordsReadAsTheEmptyTextAndAnEmptyWriteKeepsThem) {
  tree->Start();
  ASSERT_TRUE(Admin()->SetPassword("Hidden-1"));
  TNod* psw = Admin()->PropertyNode(kUserPropPSW);
  EXPECT_EQ(psw->AsText(), "");
  TVODRecord rec;
  // The last argument of AccessByPath chooses the direction: false reads into rec, true writes rec
  // to the node.
  ASSERT_TRUE(tree->root->AccessByPath(":User.Admin.PSW", rec, false));
  EXPECT_EQ(ValueAsText(rec), "");
  // A write-only editor posts the empty text when left alone.
  EXPECT_TRUE(psw->SetText(""));
  // The empty write reports success although it changes nothing, so an untouched form field is not
  // an error.
  EXPECT_EQ(Folder()->Authenticate("Admin", "Hidden-1"), Admin());
  // A clear text sets it, by path as well.
  MakeValueString(rec, "Hidden-2");
  ASSERT_TRUE(tree->root->AccessByPath(":User.Admin.PSW", rec, true));
  EXPECT_EQ(Folder()->Authenticate("Admin", "Hidden-2"), Admin());
  // Malformed stored texts and unacceptable passwords change nothing.
  EXPECT_FALSE(psw->SetText("$pbkdf2-sha256$1000$zz$zz"));
  // A text that starts like a stored hash is never taken as a clear password: when it is
  // malformed, it is refused. This one is refused for its 64 characters.
  EXPECT_FALSE(psw->SetText(std::string(64, 'p')));
  EXPECT_EQ(Folder()->Authenticate("Admin", "Hidden-2"), Admin());
  // A valid stored text from elsewhere is taken as the hash it is.
  TPasswordHash other;
  ASSERT_TRUE(PasswordHashMake("From-Backup", other));
  EXPECT_TRUE(psw->SetText(PasswordHashToText(other)));
  EXPECT_EQ(Folder()->Authenticate("Admin", "From-Backup"), Admin());
}

// ---- Action log ----------------------------------------------------------

TEST_F(UsersFolder, TheRequestUsersLogRecordsChangesButNoSecret) {
  // The log's words, such as "Create" and "User", depend on the language, and the expected lines
  // below are English. French is set again at the end for the tests that follow.
  SetLanguage(kLangEnglish);
  tree->Start();
  TNodUser* bob = Folder()->GetOrCreateUser("Bob", kUserLevelUser, false);
  bob->SetChildBoolean(kUserPropLogRecord, true);
  // Declared before the guard, so it is destroyed after it and outlives its registration.
  TFakeUserSessions sessions;
  TServiceGuard<TUserSessions> guard(SetUserSessions, UserSessions, &sessions);
  // A reference, not a copy: the text only arrives when the session ends.
  const std::string& handed = sessions.log_text;
  bob->SessionStarted();
  EXPECT_EQ(bob->SessionCount(), 1);
  // From here until the request user is reset, changes go into Bob's log, although they are made
  // to Eve.
  Folder()->SetRequestUser(bob);
  TNodUser* eve = Folder()->GetOrCreateUser("Eve", kUserLevelGuest, false);
  // The control character is logged as "_", which keeps it out of the tab-separated lines. The
  // escape ends at "@", as that is no hex digit.
  eve->SetChildText(kUserPropMail, "eve\x01@example.org");
  eve->SetChildText(kUserPropPSW, "Eve-Secret");
  Folder()->SetRequestUser(nullptr);
  eve->SetChildText(kUserPropMail, "unlogged@example.org");
  // Ending the last session hands the log over and frees it, so the user holds none afterwards.
  bob->SessionEnded();
  EXPECT_EQ(bob->SessionCount(), 0);
  EXPECT_FALSE(bob->HasActionLog());

  EXPECT_EQ(sessions.log_user, bob);
  EXPECT_EQ(handed.find("Eve-Secret"), std::string::npos);
  EXPECT_EQ(handed.find("unlogged"), std::string::npos);
  const std::string t = FormatSecs(tree->root->LocalTime(), 8);
  // A line is time, action, name, value and path, separated by tabs and ended by a carriage
  // return. If there were no line end, npos + 1 would wrap to 0 and the comparison would fail
  // against an empty text.
  EXPECT_EQ(handed.substr(0, handed.find('\r') + 1),
            t + "\tConnection\tBob\t\t:User.U0001\r");
  EXPECT_NE(handed.find("\tCreate\tEve\tUser\t:User.U0002\r"), std::string::npos)
      << handed;
  // The name column shows the identity, Eve, but the path uses the node name, U0002.
  EXPECT_NE(handed.find("\tModify\tEve.Mail\teve_@example.org\t:User.U0002.Mail\r"),
            std::string::npos)
      << handed;
  EXPECT_NE(handed.find("\tModify\tEve.PSW\t\t:User.U0002.PSW\r"), std::string::npos) << handed;
  // The 15 characters are the tab, the 13 letters of "disconnection" and the carriage return.
  EXPECT_EQ(handed.substr(handed.size() - 15), "\tdisconnection\r");
  SetLanguage(kLangFrench);
}

}  // namespace
}  // namespace users_test

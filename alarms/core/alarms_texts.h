// Dictionary texts of the telegestion folder, its agents and actions.
#pragma once

#include <cstdint>

// These constants are dictionary ids, not text: TAlarmActionTexts, for one, passes them to Lang
// when a text is wanted. The numbers do not form one run, and this first id is higher than those
// just below it, so use the names and do not compute an id from its neighbour.
inline constexpr uint32_t kTextTeleFolderLabel = 189001;
inline constexpr uint32_t kTextTeleRemoteManagement = 184101;
inline constexpr uint32_t kTextTeleAgentList = 184201;
inline constexpr uint32_t kTextTeleAddAgent = 184301;
inline constexpr uint32_t kTextTeleRemoteAgent = 184401;
inline constexpr uint32_t kTextTeleRunningActions = 184501;
inline constexpr uint32_t kTextTeleCustomer = 184601;
inline constexpr uint32_t kTextTeleLimits = 184701;
inline constexpr uint32_t kTextTeleDelayOkRow = 184801;
inline constexpr uint32_t kTextTeleDelayErrorRow = 184901;
inline constexpr uint32_t kTextTeleDelayTentaRow = 185001;
inline constexpr uint32_t kTextTeleDelayDisabledRow = 185101;
inline constexpr uint32_t kTextTeleControlLinks = 185201;
inline constexpr uint32_t kTextTeleOldOfEventRow = 185301;
inline constexpr uint32_t kTextTeleHoldOnErrorRow = 185401;
inline constexpr uint32_t kTextTeleStateWaitCall = 185501;
inline constexpr uint32_t kTextTeleStateWaitRetry = 185601;
inline constexpr uint32_t kTextTeleStateInit = 185701;
inline constexpr uint32_t kTextTeleStateTransmitted = 185801;
inline constexpr uint32_t kTextTeleStateConfirmed = 185901;
inline constexpr uint32_t kTextTeleStateError = 186001;
// Result ids do not follow the result codes: ResultShown gives 186501 for code 5 and 186601 for
// code 9. A new text here is shown only once a case there returns it.
inline constexpr uint32_t kTextTeleResultOk = 186101;
inline constexpr uint32_t kTextTeleResultRefused = 186201;
inline constexpr uint32_t kTextTeleResultInProgress = 186301;
inline constexpr uint32_t kTextTeleResultEnd = 186401;
inline constexpr uint32_t kTextTeleResultBusy = 186501;
inline constexpr uint32_t kTextTeleResultNoConnection = 186601;
inline constexpr uint32_t kTextTeleResultTooLate = 186701;
inline constexpr uint32_t kTextTeleResultAbort = 186801;
inline constexpr uint32_t kTextTeleResultError = 186901;
inline constexpr uint32_t kTextTeleColumnId = 187001;
inline constexpr uint32_t kTextTeleColumnAgent = 187101;
// Breaks the step of its neighbours: 187101 plus 100 would be 187201, but the id is 189201.
inline constexpr uint32_t kTextTeleStartingDate = 189201;
inline constexpr uint32_t kTextTeleStatusDate = 187301;
inline constexpr uint32_t kTextTeleAttempt = 187401;
inline constexpr uint32_t kTextTeleAddButton = 187501;
inline constexpr uint32_t kTextTeleAgentInError = 187601;
inline constexpr uint32_t kTextTeleRecipients = 187701;
inline constexpr uint32_t kTextTeleAction = 187801;
inline constexpr uint32_t kTextTeleCancel = 187901;
inline constexpr uint32_t kTextTeleDeleteAction = 188001;
inline constexpr uint32_t kTextTeleTestAgentLabel = 188101;
// From here to kTextTelePropOldOfEvent the ids step by 32, not 100: 188301, 188333 and so on up to
// 188653.
inline constexpr uint32_t kTextTelePropTitle = 188301;
inline constexpr uint32_t kTextTelePropAbort = 188333;
inline constexpr uint32_t kTextTelePropReset = 188365;
inline constexpr uint32_t kTextTelePropDelayOk = 188397;
inline constexpr uint32_t kTextTelePropDelayError = 188429;
inline constexpr uint32_t kTextTelePropDelayTenta = 188461;
inline constexpr uint32_t kTextTelePropMaxTenta = 188493;
inline constexpr uint32_t kTextTelePropDelayDisabled = 188525;
inline constexpr uint32_t kTextTelePropDelayWDExch = 188557;
inline constexpr uint32_t kTextTelePropModemSet = 188589;
// This id and the next label the two rows of the property table in TNodAgentTeleAlarm.
inline constexpr uint32_t kTextTelePropHoldOnError = 188621;
inline constexpr uint32_t kTextTelePropOldOfEvent = 188653;
inline constexpr uint32_t kTextTeleModemSetRow = 188701;
// The agent's run states, "Stop|Start|Run" in English.
inline constexpr uint32_t kTextTeleRunStates = 188761;
// The codes a message template may hold and their meaning, in the order
// ^1 .. ^8, ^R, ^L, ^T, under "Available Tags".
inline constexpr uint32_t kTextTemplateTags = 108815;
// Eleven entries matched to the codes by position alone: index 0 explains ^1, index 7 explains ^8
// with 167801, and 8, 9 and 10 explain ^R, ^L and ^T. An entry inserted or moved shifts the
// meaning of those after it, so the order of codes and ids must change together.
inline constexpr uint32_t kTextTemplateTagLegend[] = {167101, 167201, 167301, 167401,
                                                      167501, 167601, 167701, 167801,
                                                      167901, 168001, 168101};

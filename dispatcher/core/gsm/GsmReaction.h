#pragma once

#include "GsmCommand.h"
#include "GsmSms.h"

#include <QList>
#include <QString>

#include <optional>

// What a GSM line must do after one received chunk. The dialogue decides; the line carries it
// out in this order: event line, beep and alive mark, ringing call, the SMS of a listing, then
// the queue changes (applyTo).
struct GsmReaction
{
    // "  Receive [name] (count): chunk = received text", for the event list.
    QString receiveEvent;

    bool ringing = false; // the unconsumed text holds "RING": beep, mark the line alive
    bool alive = false;   // mark the line alive: ringing, a registration report or a CLIP
    // With answered: the answer to a registration query said registered (any <stat> that can
    // receive SMS).
    bool registered = false;

    // A "+CLIP" arrived: write a ringing call for the lift whose telephone number is exactly this
    // text (no shortening, no "+" replacement). Empty for a withheld number, which names no lift.
    std::optional<QString> caller;
    // With a "+CLIP": hang up, ahead of the queue (applyTo places hangUpCommand, "ATH" unless
    // the line chose "AT+CHUP").
    bool hangUp = false;
    GsmCommand hangUpCommand = GsmCommands::hangUp();

    // The messages of a finished listing, last listed first: register each readable one with
    // its sender, text and time, and each other one with its listed line (raw) and a note, after
    // logging its badSmsEvent(); log badSmsEvent() as well for any whose registration fails.
    // Their "AT+CMGD=" commands are in commandsToAppend.
    QList<GsmSms> messages;

    // Appended to the end of the queue, in this order ("AT+CMGD=…", "AT+CREG=0").
    QList<GsmCommand> commandsToAppend;
    // With answered: go right after the answered command ("AT+CEREG?", "AT+CGREG?" when
    // "AT+CREG?" did not say registered; "AT+CPMS=SM" when "AT+CPMS="SM"" was refused).
    QList<GsmCommand> commandsToInsert;

    // The SIM's message store: full ("+CPMS" with as many used as there are places, or
    // "+CMS ERROR: 322"), or with room again (a "+CPMS" with free places, a confirmed deletion).
    std::optional<bool> simFull;

    bool answered = false;          // the current command's answer arrived: advance the queue
    std::optional<QString> refusal; // with answered: the final error result that ended it
    // "+CPIN: READY": the following "AT+CPIN=" is not needed; a refused "> " prompt: the text
    // that was to follow it is dropped.
    bool skipNextCommand = false;
    std::optional<QString> nextCommandText; // "+CPIN: SIM PIN": the following command's text

    // Applies the queue changes to a queue whose current command is commands[commandIndex]
    // (-1: idle; currentSent: it was written and its answer is awaited): appends first, so that
    // a listing's deletions keep the queue going, then the PIN step and the advance; a queue
    // that runs out is emptied and set idle. "ATH" for hangUp goes next: right after a command
    // whose answer is still awaited, otherwise in front of everything left (an idle queue
    // starts with it). Returns true when a command is due to be sent.
    bool applyTo(QList<GsmCommand>& commands, int& commandIndex, bool currentSent = true) const;
};

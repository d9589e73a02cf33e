-- The Message-ID a mail carries in every attempt to deliver it, so that a
-- receiver can drop the one copy a delivery cut short after the server took
-- the message may leave behind. Empty for mail queued before: the first
-- attempt gives it one.
ALTER TABLE mail_outbox ADD COLUMN message_id TEXT NOT NULL DEFAULT '';

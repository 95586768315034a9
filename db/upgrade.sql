-- Columns that a database made before them gets (scripts/pgcluster upgrade); running it again changes nothing.
-- Stored rows keep NULL as their run's identity (the constraint lets any number of them be) and count as
-- completed sessions, as they were shown before.
SET client_min_messages TO warning;

ALTER TABLE tbl_TrainingHistory ADD COLUMN IF NOT EXISTS RunKey text;
DO $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_constraint WHERE conrelid = 'tbl_traininghistory'::regclass
                 AND contype = 'u' AND conname = 'tbl_traininghistory_runkey_key') THEN
    ALTER TABLE tbl_TrainingHistory ADD CONSTRAINT tbl_traininghistory_runkey_key UNIQUE (RunKey);
  END IF;
END $$;

ALTER TABLE tbl_TrainingGroupHistory ADD COLUMN IF NOT EXISTS Completed boolean DEFAULT true;

-- The installation's identity: made once, when the database is set up (or at the first upgrade of a database
-- made before), and never changed. A tablet's file carries it, so that the rows of another installation's people
-- are never taken for this one's. Loaded before textchecks.sql, whose checks then cover its text columns too.
SET client_min_messages TO warning;

CREATE TABLE IF NOT EXISTS mst_Installation (
  InstallationID text NOT NULL,
  MadeAt text NOT NULL,
  One boolean NOT NULL DEFAULT true CHECK (One),
  PRIMARY KEY (InstallationID),
  UNIQUE (One)
);

INSERT INTO mst_Installation (InstallationID, MadeAt)
SELECT gen_random_uuid()::text, to_char(now(), 'YYYYMMDDHH24MISS')
 WHERE NOT EXISTS (SELECT 1 FROM mst_Installation);

-- Text checks of the shared database: no text column stores a character that does not read back identical through
-- Shift_JIS. The clients read through an SJIS connection: a row holding a character SJIS cannot represent (emoji,
-- CJK extension characters) would fail every statement that reads it, and one SJIS writes under another character's
-- code would come back changed. The programs refuse or normalise such text where it enters; these checks hold for
-- every other path.
--
-- Loaded after schema.sql into a new database (scripts/pgcluster load), and into an existing one
-- (scripts/pgcluster upgrade); running it again changes nothing. An installation older than the checks may already
-- hold such rows: each is named (table, column and key) in a warning, and its column is guarded by the trigger
-- sjis_guard instead, which refuses such text in every new or changed value but lets the old rows be read and
-- their other columns be written (a check, even NOT VALID, would refuse every update of them) while they wait to
-- be mended in ZENTManager. A later run puts the check in place once no such row is left.
SET client_min_messages TO warning;

-- Held means read back identical through the clients' SJIS connection: SJIS holds the text and gives it back as
-- it was. The server writes a few characters under another character's code (〜 as ～, ¥ as \, − as －, ...) and
-- has no code for others (— and the user-defined area U+E000-U+E757); the programs store the first kind in the
-- form that comes back and refuse the second, and accept exactly the characters this function accepts.
CREATE OR REPLACE FUNCTION public.sjis_ok(t text) RETURNS boolean LANGUAGE plpgsql IMMUTABLE STRICT AS $$
BEGIN
  IF t ~ '^[[:ascii:]]*$' THEN
    RETURN true;
  END IF;
  BEGIN
    RETURN pg_catalog.convert_from(pg_catalog.convert_to(t, 'SJIS'), 'SJIS') = t COLLATE "C";
  EXCEPTION WHEN untranslatable_character OR character_not_in_repertoire THEN
    RETURN false;
  END;
END $$;

-- Refuses, with the check's own error, a value of the columns named in its arguments that is new or changed
-- and holds text SJIS cannot; values left as they were pass.
CREATE OR REPLACE FUNCTION public.sjis_guard() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
  col text;
  newv text;
BEGIN
  FOREACH col IN ARRAY TG_ARGV LOOP
    newv := to_jsonb(NEW) ->> col;
    CONTINUE WHEN TG_OP = 'UPDATE' AND newv IS NOT DISTINCT FROM (to_jsonb(OLD) ->> col);
    IF NOT public.sjis_ok(newv) THEN
      RAISE EXCEPTION 'new row for relation "%" violates check constraint "%"', TG_TABLE_NAME,
        'sjis_' || TG_TABLE_NAME || '_' || col
        USING ERRCODE = 'check_violation', TABLE = TG_TABLE_NAME, COLUMN = col;
    END IF;
  END LOOP;
  RETURN NEW;
END $$;

DO $$
DECLARE
  t record;
  c record;
  rel regclass;
  cname text;
  validated boolean;
  keyexpr text;
  keys text;
  bad bigint;
  guarded text[];
  shown constant integer := 20;
BEGIN
  FOR t IN SELECT DISTINCT table_name FROM information_schema.columns
           WHERE table_schema = 'public' AND data_type = 'text' ORDER BY table_name LOOP
    rel := format('public.%I', t.table_name)::regclass;
    guarded := '{}';
    -- The row's key as "column=value, ...", from the primary key (the row's position when it has none).
    SELECT string_agg(format('%L || ''='' || coalesce(%I::text, '''')', a.attname, a.attname),
                      ' || '', '' || ' ORDER BY k.n)
      INTO keyexpr
      FROM pg_index i
      CROSS JOIN LATERAL unnest(i.indkey) WITH ORDINALITY AS k(attnum, n)
      JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = k.attnum
     WHERE i.indrelid = rel AND i.indisprimary;
    keyexpr := coalesce(keyexpr, '''ctid='' || ctid::text');

    FOR c IN SELECT column_name FROM information_schema.columns
             WHERE table_schema = 'public' AND table_name = t.table_name AND data_type = 'text'
             ORDER BY column_name LOOP
      cname := 'sjis_' || t.table_name || '_' || c.column_name;
      -- A check already in place is looked at again too: the rule may have become stricter since its rows
      -- were checked.
      SELECT convalidated INTO validated FROM pg_constraint WHERE conrelid = rel AND conname = cname;

      EXECUTE format('SELECT count(*), string_agg(k, ''; '') FILTER (WHERE n <= %s) FROM ('
                     '  SELECT %s AS k, row_number() OVER () AS n FROM %s WHERE NOT public.sjis_ok(%I)) AS b',
                     shown, keyexpr, rel, c.column_name)
        INTO bad, keys;
      IF bad > 0 THEN
        RAISE WARNING '%.%: % row(s) hold text that does not read back identical through Shift_JIS: %', t.table_name, c.column_name, bad,
          keys || CASE WHEN bad > shown THEN ' (and more)' ELSE '' END
          USING HINT = 'Mend these rows in ZENTManager; until then new and changed text of this column is refused.';
        IF validated IS NOT NULL THEN
          EXECUTE format('ALTER TABLE %s DROP CONSTRAINT %I', rel, cname);
        END IF;
        guarded := guarded || c.column_name::text;
      ELSIF validated IS NULL THEN
        EXECUTE format('ALTER TABLE %s ADD CONSTRAINT %I CHECK (public.sjis_ok(%I))', rel, cname, c.column_name);
      ELSIF NOT validated THEN
        EXECUTE format('ALTER TABLE %s VALIDATE CONSTRAINT %I', rel, cname);
      END IF;
    END LOOP;

    EXECUTE format('DROP TRIGGER IF EXISTS sjis_guard ON %s', rel);
    IF cardinality(guarded) > 0 THEN
      EXECUTE format('CREATE TRIGGER sjis_guard BEFORE INSERT OR UPDATE ON %s FOR EACH ROW '
                     'EXECUTE FUNCTION public.sjis_guard(%s)', rel,
                     (SELECT string_agg(quote_literal(g), ', ') FROM unnest(guarded) AS g));
    END IF;
  END LOOP;
END $$;
